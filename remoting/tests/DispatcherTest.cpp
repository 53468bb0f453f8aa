#include "remoting/ROServer.h"

#include "TestService.h"

#include "foundation/MemoryBudget.h"

#include <QRandomGenerator>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace testsvc;

class Dispatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestService();
        RegisterTestEvents();
    }

    TROMessage Send(const TROMessage &request, bool *isError = nullptr)
    {
        const TROMessageDispatcher::Reply reply = dispatcher.Process(request.SaveToBytes());
        if (isError)
            *isError = reply.IsError;
        TROMessage answer;
        if (!reply.Data.isEmpty())
            answer.LoadFromBytes(reply.Data, RemotingLimits::kMaxReplySize);
        return answer;
    }

    static TROMessage Request(const QString &service, const QString &operation)
    {
        TROMessage m;
        m.SetClientID(QUuid::createUuid());
        m.InitializeRequest(kLibrary, service, operation);
        return m;
    }

    static void ExpectError(const TROMessage &answer, const QString &className)
    {
        ASSERT_EQ(answer.Kind(), ROMessageKind::Error);
        try {
            answer.RaiseIfError();
        } catch (const EROServerError &e) {
            EXPECT_EQ(e.ClassName(), className) << e.Message().toStdString();
        }
    }

    TROInMemorySessionManager sessions;
    TROInMemoryEventRepository repository{sessions};
    TROMessageDispatcher dispatcher{&sessions, &repository};
};

TEST_F(Dispatcher, ReadsParametersInOrderAndAnswersWithTheOperationResponse)
{
    TROMessage request = Request(kService, QStringLiteral("Echo"));
    request.WriteUtf8String(QStringLiteral("Text"), QStringLiteral("abc"));
    request.WriteInteger(QStringLiteral("Number"), 21);
    bool isError = true;
    TROMessage answer = Send(request, &isError);
    EXPECT_FALSE(isError);
    EXPECT_EQ(answer.Kind(), ROMessageKind::Response);
    EXPECT_EQ(answer.MessageName(), QStringLiteral("EchoResponse"));
    EXPECT_EQ(answer.InterfaceName(), kService);
    EXPECT_EQ(answer.Values()[0].Name, QStringLiteral("Result"));
    EXPECT_EQ(answer.ReadUtf8String(QStringLiteral("Result")), QStringLiteral("abc21"));
    EXPECT_EQ(answer.ReadInteger(QStringLiteral("Twice")), 42);
}

TEST_F(Dispatcher, EveryRequestGetsANewServiceObject)
{
    const int before = g_instances;
    for (int i = 0; i < 3; ++i) {
        TROMessage request = Request(kService, QStringLiteral("Echo"));
        request.WriteUtf8String(QStringLiteral("Text"), QString());
        request.WriteInteger(QStringLiteral("Number"), i);
        Send(request);
    }
    EXPECT_EQ(g_instances - before, 3);
}

TEST_F(Dispatcher, UnknownServiceAndOperationGetErrorRepliesWithoutAServiceObject)
{
    const int before = g_instances;
    ExpectError(Send(Request(QStringLiteral("NoSuchService"), QStringLiteral("Echo"))), QStringLiteral("EROUnknownService"));
    ExpectError(Send(Request(kService, QStringLiteral("NoSuchOperation"))), QStringLiteral("EROUnknownOperation"));
    EXPECT_EQ(g_instances, before);
}

TEST_F(Dispatcher, ErrorsRaisedByTheOperationTravelWithTheirClassName)
{
    bool isError = false;
    TROMessage answer = Send(Request(kService, QStringLiteral("Fail")), &isError);
    EXPECT_TRUE(isError);
    ExpectError(answer, QStringLiteral("ETestDomain"));
    EXPECT_EQ(answer.MessageName(), QStringLiteral("Fail"));
    ExpectError(Send(Request(kService, QStringLiteral("Crash"))), QStringLiteral("Exception"));
}

TEST_F(Dispatcher, MissingOrMistypedParametersGetAnErrorReply)
{
    TROMessage request = Request(kService, QStringLiteral("Echo"));
    request.WriteInteger(QStringLiteral("Text"), 1);
    request.WriteInteger(QStringLiteral("Number"), 1);
    ExpectError(Send(request), QStringLiteral("EROMessageError"));
    ExpectError(Send(Request(kService, QStringLiteral("Echo"))), QStringLiteral("EROMessageError"));
}

TEST_F(Dispatcher, MalformedAndTruncatedRequestsGetErrorRepliesAndServingGoesOn)
{
    TROMessage good = Request(kService, QStringLiteral("Echo"));
    good.WriteUtf8String(QStringLiteral("Text"), QStringLiteral("x"));
    good.WriteInteger(QStringLiteral("Number"), 1);
    const QByteArray bytes = good.SaveToBytes();
    for (const QByteArray &bad : {QByteArray(), QByteArray("GET / HTTP/1.1"), bytes.left(10), bytes.left(bytes.size() - 1)}) {
        const TROMessageDispatcher::Reply reply = dispatcher.Process(bad);
        EXPECT_TRUE(reply.IsError);
        TROMessage answer;
        answer.LoadFromBytes(reply.Data, RemotingLimits::kMaxReplySize);
        ExpectError(answer, QStringLiteral("EROMessageError"));
    }
    EXPECT_FALSE(dispatcher.Process(bytes).IsError);
}

TEST_F(Dispatcher, RepliesAndEventsAreNotServedAsRequests)
{
    TROMessage event;
    event.InitializeEvent(kLibrary, kService, QStringLiteral("Echo"));
    ExpectError(Send(event), QStringLiteral("EROMessageError"));
}

TEST_F(Dispatcher, OneWayOperationSendsNoReply)
{
    g_stopped = false;
    const TROMessageDispatcher::Reply reply = dispatcher.Process(Request(kService, QStringLiteral("Stop")).SaveToBytes());
    EXPECT_TRUE(g_stopped);
    EXPECT_FALSE(reply.IsError);
    EXPECT_TRUE(reply.Data.isEmpty());
}

TEST_F(Dispatcher, AnOperationThatWritesNoResponseIsAnErrorNotAnEcho)
{
    ExpectError(Send(Request(kService, QStringLiteral("Forget"))), QStringLiteral("EROMessageError"));
}

TEST_F(Dispatcher, TheSessionHoldsTheUserAcrossRequests)
{
    const QUuid client = QUuid::createUuid();
    TROMessage logOn = Request(kService, QStringLiteral("LogOn"));
    logOn.SetClientID(client);
    logOn.WriteAnsiString(QStringLiteral("UserName"), QStringLiteral("anna"));
    Send(logOn);
    TROMessage who = Request(kService, QStringLiteral("WhoAmI"));
    who.SetClientID(client);
    EXPECT_EQ(Send(who).ReadAnsiString(QStringLiteral("Result")), QStringLiteral("anna"));
    TROMessage other = Request(kService, QStringLiteral("WhoAmI"));
    EXPECT_EQ(Send(other).ReadAnsiString(QStringLiteral("Result")), QString());
}

// What requests share is shared out by caller: a logged-on user, however many sessions and
// addresses he calls from; before log-on, the address.
TEST_F(Dispatcher, TheCallerIsTheLoggedOnUserElseTheAddress)
{
    const QUuid anna = QUuid::createUuid();
    const QUuid annaElsewhere = QUuid::createUuid();
    const QUuid stranger = QUuid::createUuid();
    const auto send = [&](const QUuid &session, const QString &address, const QString &operation) {
        const TROPeerAddressScope peer(address);
        TROMessage request = Request(kService, operation);
        request.SetClientID(session);
        if (operation == QLatin1String("LogOn"))
            request.WriteAnsiString(QStringLiteral("UserName"), QStringLiteral("anna"));
        TROMessage answer = Send(request);
        return operation == QLatin1String("Caller") ? answer.ReadAnsiString(QStringLiteral("Result")) : QString();
    };
    const struct
    {
        const char *what;
        QUuid session;
        QString address;
        QString operation;
        QString caller; // for "Caller"
    } steps[] = {
        {"a new session", anna, "192.0.2.1", "Caller", "address 192.0.2.1"},
        {"another session from that address", stranger, "192.0.2.1", "Caller", "address 192.0.2.1"},
        {"a request without a session", QUuid(), "192.0.2.9", "Caller", "address 192.0.2.9"},
        {"not over the network", stranger, "", "Caller", ""},
        {"anna logs on", anna, "192.0.2.1", "LogOn", ""},
        {"her session", anna, "192.0.2.1", "Caller", "user {anna}"},
        {"her session from another address", anna, "192.0.2.2", "Caller", "user {anna}"},
        {"her second session logs on elsewhere", annaElsewhere, "192.0.2.3", "LogOn", ""},
        {"her second session", annaElsewhere, "192.0.2.3", "Caller", "user {anna}"},
        {"the stranger beside her", stranger, "192.0.2.1", "Caller", "address 192.0.2.1"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(send(step.session, step.address, step.operation), step.caller);
    }
    EXPECT_EQ(QorRequest::Caller(), std::string()) << "the request's caller outlived it";
}

TEST_F(Dispatcher, PollIsAnsweredByTheFrameworkWithoutAServiceObject)
{
    const QUuid client = QUuid::createUuid();
    TROMessage logOn = Request(kService, QStringLiteral("LogOn"));
    logOn.SetClientID(client);
    logOn.WriteAnsiString(QStringLiteral("UserName"), QStringLiteral("anna"));
    Send(logOn);
    TROMessage poll = Request(QStringLiteral("AnyService"), TROInMemoryEventRepository::PollOperation);
    poll.SetClientID(client);
    const int before = g_instances;
    TROMessage first = Send(poll);
    EXPECT_EQ(first.MessageName(), QStringLiteral("ROPollEventsResponse"));
    EXPECT_TRUE(first.ReadValue(QStringLiteral("Events"), ROType::Array).Items().empty());

    auto writer = repository.GetEventWriter(kSinkId);
    static_cast<TestEvent_Writer &>(*writer).OnPing(QUuid(), 3, QStringLiteral("hello"));
    static_cast<TestEvent_Writer &>(*writer).OnPing(QUuid(), 4, QStringLiteral("again"));
    TROMessage second = Send(poll);
    const auto events = second.ReadValue(QStringLiteral("Events"), ROType::Array).Items();
    ASSERT_EQ(events.size(), 2u);
    TROMessage event;
    event.LoadFromBytes(events[0].ToBinary(), RemotingLimits::kMaxReplySize);
    EXPECT_EQ(event.Kind(), ROMessageKind::Event);
    EXPECT_EQ(event.InterfaceName(), kSink);
    EXPECT_EQ(event.MessageName(), QStringLiteral("OnPing"));
    EXPECT_EQ(event.ReadInteger(QStringLiteral("N")), 3);
    EXPECT_TRUE(Send(poll).ReadValue(QStringLiteral("Events"), ROType::Array).Items().empty());
    EXPECT_EQ(g_instances, before);
}

// Every reply is its request's until it is written: it draws on the one reply budget of the
// server, and a reply that cannot get its share there, whatever the operation, is refused in
// the budget's plain words; what it took goes back.
TEST_F(Dispatcher, EveryReplyDrawsOnTheReplyBudgetAndOneThatCannotGetItsShareIsRefused)
{
    QString text;
    QRandomGenerator random(7);
    for (int i = 0; i < 2 * 1024 * 1024; ++i)
        text += QChar(u'a' + random.bounded(26));
    const struct
    {
        const char *what;
        std::function<TROMessage()> request;
    } cases[] = {
        {"a binary result", [] {
             TROMessage m = Request(kService, QStringLiteral("Noise"));
             m.WriteInteger(QStringLiteral("Size"), 2 * 1024 * 1024);
             return m;
         }},
        {"a text result", [&] {
             TROMessage m = Request(kService, QStringLiteral("Echo"));
             m.WriteUtf8String(QStringLiteral("Text"), text);
             m.WriteInteger(QStringLiteral("Number"), 1);
             return m;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Other requests hold all but half a megabyte.
            const std::size_t left = 512 * 1024;
            const std::size_t held = ReplyDataBudget().Capacity() - ReplyDataBudget().InUse() - left;
            ASSERT_TRUE(ReplyDataBudget().TryTake(held));
            bool isError = false;
            TROMessage answer;
            {
                const ProcessMemory::TRequestScope served;
                answer = Send(c.request(), &isError);
            }
            EXPECT_TRUE(isError);
            ExpectError(answer, QStringLiteral("Exception"));
            EXPECT_EQ(answer.ReadUtf8String(TROMessage::ErrorMessageValue), ReplyMemory::RefusalText(ReplyMemory::TTake::Busy));
            EXPECT_EQ(ReplyDataBudget().InUse(), held) << "the refused reply gave back what it took";
            ReplyDataBudget().Give(held);
        }
        bool isError = true;
        {
            const ProcessMemory::TRequestScope served;
            Send(c.request(), &isError);
        }
        EXPECT_FALSE(isError) << "with the budget free the same reply is sent";
    }
}

// A poll takes its events' room in the reply budget before it takes them: with none left it is
// answered without them, and they all come with a later poll, in order.
TEST_F(Dispatcher, APollThatFindsNoRoomInTheReplyBudgetLeavesTheEventsWaiting)
{
    const QUuid client = QUuid::createUuid();
    TROMessage logOn = Request(kService, QStringLiteral("LogOn"));
    logOn.SetClientID(client);
    logOn.WriteAnsiString(QStringLiteral("UserName"), QStringLiteral("anna"));
    Send(logOn);
    auto writer = repository.GetEventWriter(kSinkId);
    for (int i = 0; i < 600; ++i)
        static_cast<TestEvent_Writer &>(*writer).OnPing(QUuid(), i, QString(2048, QLatin1Char('e')));
    TROMessage poll = Request(kService, TROInMemoryEventRepository::PollOperation);
    poll.SetClientID(client);
    const auto fetch = [&] {
        const ProcessMemory::TRequestScope served;
        bool isError = true;
        TROMessage answer = Send(poll, &isError);
        EXPECT_FALSE(isError);
        return answer.ReadValue(TROInMemoryEventRepository::PollEventsValue, ROType::Array).Items();
    };
    {
        const std::size_t held = ReplyDataBudget().Capacity() - ReplyDataBudget().InUse() - 512 * 1024;
        ASSERT_TRUE(ReplyDataBudget().TryTake(held));
        EXPECT_TRUE(fetch().empty());
        ReplyDataBudget().Give(held);
    }
    EXPECT_EQ(repository.PendingCount(client), 600u);
    std::vector<qint32> received;
    while (received.size() < 600) {
        const auto events = fetch();
        ASSERT_FALSE(events.empty());
        for (const ROValue &event : events) {
            TROMessage m;
            m.LoadFromBytes(event.ToBinary(), RemotingLimits::kMaxReplySize);
            received.push_back(m.ReadInteger(QStringLiteral("N")));
        }
    }
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(received[std::size_t(i)], i);
}

TEST_F(Dispatcher, AskingForAnUnregisteredWriterIsAnInterfaceCastError)
{
    EXPECT_THROW(repository.GetEventWriter(QUuid::createUuid()), EROInterfaceCastError);
}

} // namespace

namespace {

using namespace testsvc;

TEST(DispatcherWithoutSession, ARequestWithoutSessionIdLeavesNoSessionBehind)
{
    RegisterTestService();
    TROInMemorySessionManager sessions;
    TROInMemoryEventRepository repository(sessions);
    TROMessageDispatcher dispatcher(&sessions, &repository);
    TROMessage logOn;
    logOn.InitializeRequest(kLibrary, kService, QStringLiteral("LogOn"));
    logOn.WriteAnsiString(QStringLiteral("UserName"), QStringLiteral("nobody"));
    EXPECT_FALSE(dispatcher.Process(logOn.SaveToBytes()).IsError);
    TROMessage who;
    who.InitializeRequest(kLibrary, kService, QStringLiteral("WhoAmI"));
    TROMessage answer;
    answer.LoadFromBytes(dispatcher.Process(who.SaveToBytes()).Data, RemotingLimits::kMaxReplySize);
    EXPECT_EQ(answer.ReadAnsiString(QStringLiteral("Result")), QString());
    EXPECT_TRUE(sessions.SessionIDs().isEmpty());
}

} // namespace

namespace {

using namespace testsvc;

class SessionMaking : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestService(); }

    TROMessage Send(const QUuid &id, const QString &service, const QString &operation,
                    const std::function<void(TROMessage &)> &write = {})
    {
        TROMessage m;
        m.SetClientID(id);
        m.InitializeRequest(kLibrary, service, operation);
        if (write)
            write(m);
        TROMessage answer;
        answer.LoadFromBytes(dispatcher.Process(m.SaveToBytes()).Data, RemotingLimits::kMaxReplySize);
        return answer;
    }

    TROMessage LogOn(const QUuid &id, const QString &name)
    {
        return Send(id, kService, QStringLiteral("LogOn"),
                    [&](TROMessage &m) { m.WriteAnsiString(QStringLiteral("UserName"), name); });
    }

    QString WhoAmI(const QUuid &id)
    {
        return Send(id, kService, QStringLiteral("WhoAmI")).ReadAnsiString(QStringLiteral("Result"));
    }

    TROInMemorySessionManager sessions;
    TROInMemoryEventRepository repository{sessions};
    TROMessageDispatcher dispatcher{&sessions, &repository};
};

TEST_F(SessionMaking, OnlyAServedRequestToAKnownServiceMakesASession)
{
    const QUuid id = QUuid::createUuid();
    Send(id, kService, TROInMemoryEventRepository::PollOperation);
    Send(id, QStringLiteral("NoSuchService"), QStringLiteral("Echo"));
    Send(id, kService, QStringLiteral("NoSuchOperation"));
    TROMessage garbage;
    garbage.SetClientID(id);
    dispatcher.Process(garbage.SaveToBytes().left(30));
    dispatcher.SetSessionCheck([](const QString &, const QString &, const TROSession &) {
        throw EROException(QStringLiteral("EROSessionNotLoggedOn"), QStringLiteral("log on first"));
    });
    Send(id, kService, QStringLiteral("WhoAmI"));
    EXPECT_TRUE(sessions.SessionIDs().isEmpty());

    dispatcher.SetSessionCheck({});
    LogOn(id, QStringLiteral("anna"));
    EXPECT_EQ(sessions.SessionIDs(), QList<QUuid>{id});
    // A poll keeps a known session alive and answers it.
    EXPECT_EQ(Send(id, kService, TROInMemoryEventRepository::PollOperation).MessageName(),
              QStringLiteral("ROPollEventsResponse"));
}

// Where sessions are checked, a poll of a session the server does not know is refused as a lost
// session whatever service it names (it could never be given an event); a known one is asked
// about with the poll's own name and answered.
TEST_F(SessionMaking, APollOfAnUnknownSessionIsRefusedWhateverServiceItNames)
{
    QStringList asked;
    dispatcher.SetSessionCheck([&](const QString &service, const QString &operation, const TROSession &) {
        asked << service + QLatin1Char('.') + operation;
    });
    const QUuid known = QUuid::createUuid();
    LogOn(known, QStringLiteral("anna"));
    asked.clear();
    for (const QString &service : {kService, QStringLiteral("ProbeService"), QStringLiteral("LogOnService"), QStringLiteral("NoSuchService")}) {
        SCOPED_TRACE(service.toStdString());
        const TROMessage refused = Send(QUuid::createUuid(), service, TROInMemoryEventRepository::PollOperation);
        ASSERT_EQ(refused.Kind(), ROMessageKind::Error);
        EXPECT_EQ(TROMessage(refused).ReadUtf8String(TROMessage::ErrorClassValue), QStringLiteral("EROSessionNotLoggedOn"));
        EXPECT_EQ(Send(known, service, TROInMemoryEventRepository::PollOperation).MessageName(),
                  QStringLiteral("ROPollEventsResponse"));
    }
    EXPECT_EQ(asked, QStringList({kService + QStringLiteral(".ROPollEvents"), QStringLiteral("ProbeService.ROPollEvents"),
                                  QStringLiteral("LogOnService.ROPollEvents"), QStringLiteral("NoSuchService.ROPollEvents")}))
        << "only the known session's polls reach the check";
    EXPECT_EQ(sessions.SessionIDs(), QList<QUuid>{known}) << "a poll makes no session";
}

TEST_F(SessionMaking, TenThousandOneHundredRandomSessionIdsLeaveANewLogOnWorking)
{
    const QUuid anna = QUuid::createUuid();
    LogOn(anna, QStringLiteral("anna"));
    for (int i = 0; i < 10'100; ++i) {
        const TROMessage answer = Send(QUuid::createUuid(), kService, QStringLiteral("WhoAmI"));
        ASSERT_EQ(answer.Kind(), ROMessageKind::Response) << "probe " << i;
    }
    EXPECT_LE(std::size_t(sessions.SessionIDs().size()), RemotingLimits::kMaxSessions);

    const QUuid bert = QUuid::createUuid();
    const TROMessage logOn = LogOn(bert, QStringLiteral("bert"));
    EXPECT_EQ(logOn.Kind(), ROMessageKind::Response);
    EXPECT_EQ(WhoAmI(bert), QStringLiteral("bert"));
    // The user who logged on before the flood is still logged on.
    EXPECT_EQ(WhoAmI(anna), QStringLiteral("anna"));
}

} // namespace
