// Connection strings are read and written in one place: every name the tools write, with every
// value that means something in the grammar, comes back as it went in.
#include "foundation/ConnectionString.h"

#include "testsupport/ConnectionStringCases.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using kestrova::test::kConnectionStringNames;
using kestrova::test::kConnectionStringValues;
using namespace ConnectionString;

const QString kHead = QStringLiteral("ADO?AuxDriver=SQLOLEDB.1;");
const QString kTail = QStringLiteral("Database=k;");

TEST(ConnectionString, EveryNameWithEveryValueIsReadBackAsWrittenAndEndsItsOwnItem)
{
    for (const QString &name : kConnectionStringNames) {
        for (const QString &value : kConnectionStringValues) {
            const QString text = kHead + Item(name, value) + kTail;
            SCOPED_TRACE(text.toStdString());
            const TItems items(text);
            EXPECT_EQ(items.Prefix(), QStringLiteral("ADO?"));
            ASSERT_EQ(items.Count(), 3);
            EXPECT_EQ(items.Name(1), name);
            EXPECT_EQ(items.Value(1), value);
            EXPECT_EQ(items.Name(2), QStringLiteral("Database"));
            EXPECT_EQ(items.Value(2), QStringLiteral("k"));
            EXPECT_EQ(items.Text(), text);
            // The value alone, read where it starts, ends where its item does.
            const qsizetype from = kHead.size() + name.size() + 1;
            QString read;
            EXPECT_EQ(text.mid(ReadValue(text, from, &read)), QLatin1Char(';') + kTail);
            EXPECT_EQ(read, value);
        }
    }
}

TEST(ConnectionString, AValueSetIsReadBackAndEveryOtherItemStaysAsWritten)
{
    // Odd but readable spellings of the items a value is set beside.
    const QString base = QStringLiteral("ADO?AuxDriver=SQLOLEDB.1; Server = host ;Password='a;''b';;Integrated Security;Database=\"k\"");
    const TItems before(base);
    ASSERT_EQ(before.Count(), 6);
    for (const QString &name : kConnectionStringNames) {
        for (const QString &value : kConnectionStringValues) {
            TItems items(base);
            items.Set(name, value);
            const TItems after(items.Text());
            SCOPED_TRACE((name + QStringLiteral(" -> ") + items.Text()).toStdString());
            const qsizetype at = after.LastIndexOf(name);
            ASSERT_GE(at, 0);
            EXPECT_EQ(after.Value(at), value);
            const qsizetype existing = before.LastIndexOf(name);
            ASSERT_EQ(after.Count(), before.Count() + (existing < 0 ? 1 : 0));
            for (qsizetype i = 0; i < before.Count(); ++i) {
                if (i == existing)
                    continue;
                EXPECT_EQ(after.NameAsWritten(i), before.NameAsWritten(i));
                EXPECT_EQ(after.HasValue(i), before.HasValue(i));
                EXPECT_EQ(after.Value(i), before.Value(i));
            }
        }
    }
}

TEST(ConnectionString, APasswordIsMaskedWholeWhateverItHolds)
{
    for (const QString &name : {QStringLiteral("Password"), QStringLiteral("Pwd"), QStringLiteral("PASSWORD")}) {
        for (const QString &value : kConnectionStringValues) {
            const QString text = QStringLiteral("ADO?Server=h;") + Item(name, value) + kTail;
            EXPECT_EQ(MaskPassword(text, QStringLiteral("**")), QStringLiteral("ADO?Server=h;") + name + QStringLiteral("=**;") + kTail)
                << text.toStdString();
        }
    }
    // A password wherever it stands in a longer text, and names that only end in "password".
    const struct
    {
        const char *text;
        const char *masked;
    } cases[] = {
        {"ADO?Data Source=h;Password=secret;User ID=sa;", "ADO?Data Source=h;Password=**;User ID=sa;"},
        {"ADO?pwd=secret", "ADO?pwd=**"},
        {"Source=Server=h;password = a b;PWD=c", "Source=Server=h;password =**;PWD=**"},
        {"DataSource=Password=x", "DataSource=Password=**"},
        {"OldPassword=x;PasswordHint;db_pwd=y", "OldPassword=x;PasswordHint;db_pwd=y"},
        {"Pwd = 'a;''b' ;Database=k", "Pwd =**;Database=k"},
        {"Password=\"never closed;Database=k", "Password=**"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskPassword(QString::fromLatin1(c.text), QStringLiteral("**")), QString::fromLatin1(c.masked)) << c.text;
    // The mask is put in as it stands, backslashes and dollars included.
    EXPECT_EQ(MaskPassword(QStringLiteral("Pwd=x"), QStringLiteral("\\1$0")), QStringLiteral("Pwd=\\1$0"));
}

TEST(ConnectionString, ATextIsTakenApartAsItStandsAndWrittenBackUnchanged)
{
    const struct
    {
        const char *text;
        const char *prefix;
        int count;
    } cases[] = {
        {"", "", 0},
        {"ADO?", "ADO?", 0},
        {";", "", 1},
        {"a=1;;b=2", "", 3},
        {"ADO?;", "ADO?", 1},
        {" ado ? auxdriver = SQLNCLI.1 ; SERVER=h;", " ado ?", 2},
        {"name alone;x=1", "", 2},
        {"Password=\"never closed;Database=k", "", 1},
        {"a='x''y' left over;b=2", "", 2},
        {"Provider=SQLOLEDB.1;Data Source=h?x", "", 2},
        {"?x=1", "", 1},
        {"=v;", "", 1},
        {"ADO?Password=\"p;Database=q\";Database=k", "ADO?", 2},
    };
    for (const auto &c : cases) {
        const TItems items(QString::fromUtf8(c.text));
        EXPECT_EQ(items.Prefix(), QString::fromUtf8(c.prefix)) << c.text;
        EXPECT_EQ(items.Count(), c.count) << c.text;
        EXPECT_EQ(items.Text(), QString::fromUtf8(c.text)) << c.text;
    }
    // Where the text had no ";" at its end, one goes before an item added to it.
    TItems items(QStringLiteral("ADO?Server=h"));
    items.Set(QStringLiteral("Database"), QStringLiteral("k"));
    EXPECT_EQ(items.Text(), QStringLiteral("ADO?Server=h;Database=k;"));
    TItems empty(QString{});
    empty.Set(QStringLiteral("Database"), QStringLiteral("a;b"));
    EXPECT_EQ(empty.Text(), QStringLiteral("Database=\"a;b\";"));
}

} // namespace
