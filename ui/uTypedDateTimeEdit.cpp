#include "ui/uTypedDateTimeEdit.h"

#include "ui/PromptService.h"
#include "ui/uTypedInput.h"

#include "foundation/QorDateForm.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTimer>

namespace {

// Longer text is no date or time, whatever it holds.
constexpr qsizetype kMaxTyped = 40;
// What a field that may be empty holds while it is: a date nobody means.
const QDate kNoDate(100, 1, 1);

// The order of day, month and year in a date format ("dMy", "Mdy" or "yMd"); empty when the
// format lacks one of them. Quoted text is not part of the order.
QString DateOrder(const QString &format)
{
    QString order;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    return order.size() == 3 ? order : QString();
}

// The month a word names (its long name, or at least three letters of it, or its short name),
// in the locale or in English; 0 for none.
int MonthOfName(const QString &word, const QLocale &locale)
{
    if (word.size() < 3)
        return 0;
    for (const QLocale &reading : {locale, QLocale::c()})
        for (int m = 1; m <= 12; ++m)
            if (reading.monthName(m, QLocale::LongFormat).startsWith(word, Qt::CaseInsensitive)
                || reading.monthName(m, QLocale::ShortFormat).compare(word, Qt::CaseInsensitive) == 0
                || reading.standaloneMonthName(m, QLocale::LongFormat).startsWith(word, Qt::CaseInsensitive))
                return m;
    return 0;
}

QDate WithTwoDigitYear(int day, int month, int digits, TypedDateTime::TwoDigitYear rule, const QDate &today)
{
    const int century = today.year() / 100;
    if (rule == TypedDateTime::TwoDigitYear::ThisCentury)
        return QDate(century * 100 + digits, month, day);
    // The latest such year that is not to come; the century is written in before the date is
    // made, so 29 February 2000 is a day.
    for (const int hundreds : {century, century - 1}) {
        const QDate date(hundreds * 100 + digits, month, day);
        if (date.isValid() && date <= today)
            return date;
    }
    return {};
}

// Day, month and year as separate words: a month may be named, a year of four digits stands
// anywhere; the rest follow the field's order.
QDate ReadParts(const QString &typed, const QString &format, const QLocale &locale, TypedDateTime::TwoDigitYear rule,
                const QDate &today)
{
    static const QRegularExpression separators(QStringLiteral("[\\s./,-]+"));
    QStringList parts = typed.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return {};
    QString order = DateOrder(format);
    if (order.isEmpty())
        order = DateOrder(locale.dateFormat(QLocale::ShortFormat));
    if (order.isEmpty())
        order = QStringLiteral("dMy");
    int day = 0;
    int month = 0;
    int year = 0;
    int yearDigits = 0;
    QList<bool> used(3, false);
    for (int i = 0; i < 3; ++i) {
        bool number = false;
        parts[i].toInt(&number);
        if (number)
            continue;
        if (month != 0 || (month = MonthOfName(parts[i], locale)) == 0)
            return {};
        used[i] = true;
        order.remove(QLatin1Char('M'));
    }
    for (int i = 0; i < 3; ++i)
        if (!used[i] && parts[i].size() == 4 && order.contains(QLatin1Char('y'))) {
            year = parts[i].toInt();
            yearDigits = 4;
            used[i] = true;
            order.remove(QLatin1Char('y'));
        }
    int next = 0;
    for (int i = 0; i < 3; ++i) {
        if (used[i])
            continue;
        if (next >= order.size())
            return {};
        const QChar field = order[next++];
        const int value = parts[i].toInt();
        if (field == QLatin1Char('d'))
            day = value;
        else if (field == QLatin1Char('M'))
            month = value;
        else {
            year = value;
            yearDigits = int(parts[i].size());
        }
    }
    if (yearDigits <= 2)
        return WithTwoDigitYear(day, month, year, rule, today);
    if (yearDigits != 4)
        return {};
    return QDate(year, month, day);
}

} // namespace

QDate TypedDateTime::ReadDate(const QString &text, const QString &format, const QLocale &locale, TwoDigitYear twoDigits,
                              const QDate &today)
{
    const QString typed = text.simplified();
    if (typed.isEmpty() || typed.size() > kMaxTyped)
        return {};
    const QDate iso = QDate::fromString(typed, Qt::ISODate);
    if (iso.isValid())
        return iso;
    // Whole formats with a four-digit year: a shorter year is read by the words below, under
    // its own rule.
    QStringList formats = {format, locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat)};
    for (QString &f : formats)
        if (!f.contains(QLatin1String("yyyy")))
            f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    for (const QString &f : formats) {
        if (!f.contains(QLatin1String("yyyy")))
            continue;
        for (const QLocale &reading : {locale, QLocale::c()}) {
            const QDate date = reading.toDate(typed, f);
            if (date.isValid() && date.year() >= 1000)
                return date;
        }
    }
    return ReadParts(typed, format, locale, twoDigits, today);
}

QTime TypedDateTime::ReadTime(const QString &text, const QLocale &locale)
{
    const QString typed = text.simplified();
    if (typed.isEmpty() || typed.size() > kMaxTyped)
        return {};
    for (const QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime time = locale.toTime(typed, format);
        if (time.isValid())
            return time;
    }
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})(?:[:.h ]?(\\d{2}))?\\s*(am|pm|a|p)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(typed);
    if (!match.hasMatch())
        return {};
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    const QString half = match.captured(3).toLower();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return {};
        hour = hour % 12 + (half.startsWith(QLatin1Char('p')) ? 12 : 0);
    }
    return QTime(hour, minute);
}

namespace {

bool IsModifierAlone(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The line without its selection, or without the character the key takes.
QString Erased(const QLineEdit &line, bool backwards)
{
    QString text = line.text();
    if (line.hasSelectedText())
        return text.remove(line.selectionStart(), line.selectedText().size());
    const int at = line.cursorPosition();
    if (backwards && at > 0)
        text.remove(at - 1, 1);
    else if (!backwards && at < text.size())
        text.remove(at, 1);
    return text;
}

} // namespace

bool TTypedText::Key(QKeyEvent *event, QLineEdit &line)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = event->text();
    const bool printable = plain && !text.isEmpty() && text.at(0).isPrint();
    const bool erase = plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete);
    // Pasted text is typed text too: the field's sections would take it apart.
    const bool paste = event->matches(QKeySequence::Paste);
    // Through X a capital comes after a press of Shift alone (AltGr for some signs): part of
    // the typing, not its end.
    if (m_typing && IsModifierAlone(event->key()))
        return true;
    // The whole text, to type over it: also while a text is being typed, which Qt's own
    // selection would take for sections.
    if (event->matches(QKeySequence::SelectAll)) {
        line.selectAll();
        return true;
    }
    // Typing over the whole text (after Ctrl+A, or a text refused and selected) starts anew.
    const bool replacing = line.hasSelectedText() && line.selectedText() == line.text();
    if (erase) {
        // The cursor stands at the end of what is being typed.
        if (m_typing && !line.hasSelectedText()) {
            if (event->key() == Qt::Key_Backspace)
                m_text.chop(1);
        } else {
            m_text = Erased(line, event->key() == Qt::Key_Backspace);
        }
        m_typing = true;
    } else if ((printable && (m_typing || !text.at(0).isSpace())) || paste) {
        if (!m_typing || replacing)
            m_text.clear();
        m_typing = true;
        m_text += paste ? QGuiApplication::clipboard()->text().simplified() : text;
    } else {
        return false;
    }
    if (m_text.size() > kMaxTyped)
        m_text.truncate(kMaxTyped);
    // Shown as typed; the field's own sections take it only once it is read whole.
    const QSignalBlocker quiet(line);
    line.setText(m_text);
    line.setCursorPosition(int(m_text.size()));
    return true;
}

template <class Base>
TTypedEdit<Base>::TTypedEdit(QWidget *parent) : Base(parent)
{
    // Keys sent to the line itself are typing too.
    this->lineEdit()->installEventFilter(this);
    new TTypedInputTaker(this, [this] { return TakeQuietly(); });
}

template <class Base>
QString TTypedEdit<Base>::ShownText() const
{
    if (!this->specialValueText().isEmpty() && this->dateTime() == this->minimumDateTime())
        return this->specialValueText();
    return this->textFromDateTime(this->dateTime());
}

template <class Base>
void TTypedEdit<Base>::ShowValue()
{
    // Setting the value the field has makes it write its own text again, with the reading of
    // its sections in step: a text put into the line by other hands leaves that reading behind.
    this->setDateTime(this->dateTime());
}

template <class Base>
bool TTypedEdit<Base>::Edited() const
{
    return m_typed.Typing() || this->lineEdit()->text() != ShownText();
}

template <class Base>
bool TTypedEdit<Base>::Take(bool leaving)
{
    if (!Edited()) {
        m_told.reset();
        return true;
    }
    // A refusal being told: its message took the focus. One still waiting for the focus change
    // that asked it is told now, as this reading needs its answer: the window may be closing.
    if (m_telling) {
        if (!leaving && m_pending)
            TellPending(true);
        return false;
    }
    const QString typed = m_typed.Typing() ? m_typed.Text() : this->lineEdit()->text();
    if (TakeTyped(typed) || (leaving && m_told == typed)) {
        // Read, or told once already and left unchanged: the field shows its value and lets
        // him go.
        m_typed.Stop();
        m_told.reset();
        ShowValue();
        return true;
    }
    m_told = typed;
    Tell(typed, !leaving);
    return false;
}

template <class Base>
bool TTypedEdit<Base>::TakeQuietly()
{
    if (!Edited())
        return true;
    if (m_telling)
        return false;
    if (!TakeTyped(m_typed.Typing() ? m_typed.Text() : this->lineEdit()->text()))
        return false;
    m_typed.Stop();
    m_told.reset();
    ShowValue();
    return true;
}

template <class Base>
void TTypedEdit<Base>::Tell(const QString &typed, bool now)
{
    // While it is told the message has the focus, which the field then does not read again.
    m_telling = true;
    m_pending = typed;
    // Leaving, it is said once the focus change has returned: a message box opened inside it
    // would take the focus while Qt still moves it.
    if (now) {
        TellPending(true);
        return;
    }
    QPointer<TTypedEdit<Base>> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->TellPending(false);
    });
}

template <class Base>
void TTypedEdit<Base>::TellPending(bool now)
{
    if (!m_pending)
        return; // told already
    const QString typed = *m_pending;
    m_pending.reset();
    QPointer<TTypedEdit<Base>> self(this);
    // A dialog closed meanwhile has nothing left to correct.
    if (now || this->isVisible()) {
        if (Refused)
            Refused(typed);
        else
            ShowMessage(this->window(), QMessageBox::Warning, m_caption, m_refusal);
    }
    // The message runs a loop of its own, in which the field may have gone.
    if (!self)
        return;
    m_telling = false;
    if (this->isVisible()) {
        this->setFocus();
        this->lineEdit()->selectAll();
    }
}

template <class Base>
bool TTypedEdit<Base>::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this->lineEdit() && event->type() == QEvent::KeyPress && !m_filtering) {
        m_filtering = true;
        keyPressEvent(static_cast<QKeyEvent *>(event));
        m_filtering = false;
        return true;
    }
    return Base::eventFilter(watched, event);
}

template <class Base>
template <class Handler>
void TTypedEdit<Base>::KeepingTyped(Handler &&handler)
{
    if (!Edited()) {
        handler();
        return;
    }
    // Qt's own reading of the field's text would take it section by section ("31 Feb" as
    // 31 Jan): it sees the value's text, and the typed one comes back for the planner to correct.
    const QString typed = this->lineEdit()->text();
    ShowValue();
    handler();
    const QSignalBlocker quiet(this->lineEdit());
    this->lineEdit()->setText(typed);
    this->lineEdit()->selectAll();
}

template <class Base>
void TTypedEdit<Base>::focusInEvent(QFocusEvent *event)
{
    KeepingTyped([&] { Base::focusInEvent(event); });
}

template <class Base>
void TTypedEdit<Base>::focusOutEvent(QFocusEvent *event)
{
    Take(true);
    KeepingTyped([&] { Base::focusOutEvent(event); });
}

// Tab comes here before any key handler: what is typed is read first, and the focus then goes
// to the next control, not to the field's next section.
template <class Base>
bool TTypedEdit<Base>::focusNextPrevChild(bool next)
{
    if (!Take(true))
        return true;
    return QWidget::focusNextPrevChild(next);
}

template <class Base>
void TTypedEdit<Base>::keyPressEvent(QKeyEvent *event)
{
    if (m_typed.Key(event, *this->lineEdit())) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The value is taken, or stepped from the value the typed text names.
        if (!Take(false)) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    Base::keyPressEvent(event);
}

template <class Base>
void TTypedEdit<Base>::mousePressEvent(QMouseEvent *event)
{
    // The field's own buttons and calendar start from what is typed.
    if (!Take(false)) {
        event->accept();
        return;
    }
    Base::mousePressEvent(event);
}

template <class Base>
void TTypedEdit<Base>::wheelEvent(QWheelEvent *event)
{
    if (!Take(false)) {
        event->accept();
        return;
    }
    Base::wheelEvent(event);
}

template class TTypedEdit<QDateEdit>;
template class TTypedEdit<QTimeEdit>;

TTypedDateEdit::TTypedDateEdit(QWidget *parent) : TTypedEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QorDateForm::DateFormat(locale()));
}

void TTypedDateEdit::SetEmptyAllowed(bool allowed)
{
    const std::optional<QDate> shown = NullableDate();
    m_emptyAllowed = allowed;
    if (allowed) {
        setMinimumDate(kNoDate);
        setSpecialValueText(QStringLiteral(" "));
    } else {
        setSpecialValueText(QString());
        clearMinimumDate();
    }
    SetNullableDate(shown);
}

std::optional<QDate> TTypedDateEdit::NullableDate() const
{
    if (IsEmpty())
        return std::nullopt;
    return date();
}

void TTypedDateEdit::SetNullableDate(const std::optional<QDate> &value)
{
    if (value)
        setDate(*value);
    else if (m_emptyAllowed)
        setDate(minimumDate());
}

bool TTypedDateEdit::TakeTyped(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        if (!m_emptyAllowed)
            return false;
        setDate(minimumDate());
        return true;
    }
    const QDate typed = TypedDateTime::ReadDate(text, displayFormat(), QLocale(), m_twoDigits);
    // The earliest date of a field that may be empty stands for "none", never for itself.
    if (!typed.isValid() || typed < minimumDate() || (m_emptyAllowed && typed == minimumDate()) || typed > maximumDate())
        return false;
    setDate(typed);
    return true;
}

void TTypedDateEdit::OpenCalendar()
{
    if (!Finish())
        return;

    // As a click on the field's arrow opens it.
    QStyleOptionComboBox combo;
    combo.initFrom(this);
    combo.editable = true;
    combo.frame = hasFrame();
    combo.subControls = QStyle::SC_ComboBoxArrow;
    const QPoint arrow = style()->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
    if (IsEmpty())
        CalendarAtToday();
}

void TTypedDateEdit::mousePressEvent(QMouseEvent *event)
{
    TTypedEdit::mousePressEvent(event);
    if (IsEmpty() && calendarWidget() && calendarWidget()->isVisible())
        CalendarAtToday();
}

void TTypedDateEdit::CalendarAtToday()
{
    if (!calendarWidget())
        return;
    // Shown, not chosen: the field stays empty until a day is picked.
    const QSignalBlocker quiet(calendarWidget());
    calendarWidget()->setSelectedDate(QDate::currentDate());
}

TTypedTimeEdit::TTypedTimeEdit(QWidget *parent) : TTypedEdit(parent)
{
    setDisplayFormat(QorDateForm::TimeFormat(locale()));
}

bool TTypedTimeEdit::TakeTyped(const QString &text)
{
    const QTime typed = TypedDateTime::ReadTime(text);
    if (!typed.isValid())
        return false;
    setTime(typed);
    return true;
}

namespace {

const char *const kCalendarEntry = "typedCalendarEntry";

// Opens the field over the calendar at a key typed in it, and picks the day it takes.
class TCalendarTyping : public QObject
{
public:
    TCalendarTyping(QCalendarWidget *calendar, const QString &caption, const QString &refusal)
        : QObject(calendar), m_calendar(calendar), m_entry(new TTypedDateEdit(calendar))
    {
        m_entry->setObjectName(QLatin1String(kCalendarEntry));
        m_entry->setCalendarPopup(false);
        m_entry->SetRefusal(caption, refusal);
        m_entry->hide();
        m_entry->installEventFilter(this);
        // Enter, after the field has read what is typed.
        connect(m_entry, &QAbstractSpinBox::editingFinished, this, [this] { Pick(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_entry) {
            if (key->key() == Qt::Key_Escape) {
                Close();
                return true;
            }
            return false;
        }
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!plain || key->text().isEmpty() || !key->text().at(0).isLetterOrNumber())
            return false;
        m_entry->setDate(m_calendar->selectedDate());
        m_entry->setGeometry(0, 0, m_calendar->width(), m_entry->sizeHint().height());
        m_entry->show();
        m_entry->raise();
        m_entry->setFocus(Qt::OtherFocusReason);
        // The key that opened it is the first of the typing.
        QKeyEvent first(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(m_entry->LineEdit(), &first);
        return true;
    }

private:
    void Pick()
    {
        if (!m_entry->isVisible() || !m_entry->hasFocus() || !m_entry->Finish())
            return;
        const QDate day = m_entry->date();
        Close();
        if (day >= m_calendar->minimumDate() && day <= m_calendar->maximumDate())
            m_calendar->setSelectedDate(day);
    }
    void Close()
    {
        m_entry->hide();
        if (QWidget *days = m_calendar->findChild<QAbstractItemView *>())
            days->setFocus(Qt::OtherFocusReason);
    }

    QCalendarWidget *m_calendar;
    TTypedDateEdit *m_entry;
};

} // namespace

void TypedCalendar::Attach(QCalendarWidget *calendar, const QString &caption, const QString &refusal)
{
    if (!calendar || calendar->findChild<TTypedDateEdit *>(QLatin1String(kCalendarEntry)))
        return;
    calendar->setDateEditEnabled(false);
    auto *typing = new TCalendarTyping(calendar, caption, refusal);
    if (QAbstractItemView *days = calendar->findChild<QAbstractItemView *>())
        days->installEventFilter(typing);
}

TTypedDateEdit *TypedCalendar::Entry(const QCalendarWidget *calendar)
{
    TTypedDateEdit *entry = calendar ? calendar->findChild<TTypedDateEdit *>(QLatin1String(kCalendarEntry)) : nullptr;
    return entry && entry->isVisible() ? entry : nullptr;
}
