/*
 * Tests the usage signal sender in two ways: by what reaches a real HTTP server on the loopback
 * address, and by the address and body it builds without sending. The server collects finished
 * requests in a list, and it runs on the test's own event loop, so a test must let that loop run
 * before it looks at the list. Each test starts from one complete configuration and a fresh
 * in-memory settings store, then changes only what its case is about.
 */
#include "app/UsageSignalSender.h"
#include "core/Digest.h"
#include "core/settings/SettingsStore.h"
#include "support/HangLimit.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

/// A one-request-at-a-time HTTP server on 127.0.0.1 that keeps each request's path and body.
class LocalServer {
public:
    LocalServer()
    {
        // With no port given the system picks a free one, which base() reads back, so no fixed
        // port has to be available.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // The socket is also the context object, so the handler goes away with it and never
            // runs on a deleted socket.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    struct Request {
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
    };
    std::vector<Request> requests;

private:
    // Runs on every readyRead, and a request may come in several pieces: the bytes gather in the
    // buffer and both early returns leave them there for the next call.
    void read(QTcpSocket* socket)
    {
        m_buffer += socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = m_buffer.left(end);
        qsizetype length = 0;
        Request request;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. Header names are matched in lower case, but the content type is cut from the
        // original line so that its value keeps its case.
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray lower = line.trimmed().toLower();
            if (lower.startsWith("content-length:"))
                length = lower.mid(15).trimmed().toLongLong();
            if (lower.startsWith("content-type:"))
                request.contentType = line.trimmed().mid(13).trimmed();
        }
        // The 4 is the blank line's bytes: with the head ending at 120 and a length of 50, the
        // request is complete at 174 bytes. Without a Content-Length header the body counts as
        // empty.
        if (m_buffer.size() < end + 4 + length)
            return;
        // From "POST /v2/ HTTP/1.1" the second word is taken, "/v2/".
        request.path = head.split(' ').value(1);
        request.body = m_buffer.mid(end + 4, length);
        requests.push_back(request);
        m_buffer.clear();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Closes only after the pending reply has been written.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_buffer;
};

app::UsageSignalConfig configFor(const QUrl& endpoint)
{
    app::UsageSignalConfig config;
    config.endpoint = endpoint;
    config.appID = "APP-1";
    config.version = "1.4";
    config.build = "77";
    config.systemVersion = "24.04";
    return config;
}

TEST(UsageSignalSender, PostsTheSignalWithItsPayloadToTheLocalServer)
{
    LocalServer server;
    auto settings = core::SettingsStore::makeInMemory("usage");
    app::UsageSignalSender sender(configFor(server.base()), *settings);

    sender.sendUsageSignal("Vellomarine.exported", 3.0, {{"Export.photos", "3"}});
    // Waiting runs the event loop that both ends of the connection need. It must be an ASSERT, as
    // front() on an empty list is undefined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.empty(); }, testing_support::kHangLimitMilliseconds));

    const auto& request = server.requests.front();
    EXPECT_EQ(request.path, QByteArray("/v2/"));
    EXPECT_EQ(request.contentType, QByteArray("application/json; charset=utf-8"));
    const auto body = nlohmann::json::parse(request.body.toStdString());
    ASSERT_TRUE(body.is_array());
    ASSERT_EQ(body.size(), 1u);
    const auto& signal = body[0];
    EXPECT_EQ(signal["appID"], "APP-1");
    EXPECT_EQ(signal["type"], "Vellomarine.exported");
    EXPECT_EQ(signal["floatValue"], 3.0);
    // The signal carries the hash of the stored install ID, not the ID itself.
    EXPECT_EQ(signal["clientUser"], core::sha256Hex(*settings->string("anonymousInstallID")));
    EXPECT_EQ(signal["sessionID"].get<std::string>().size(), 36u);
    // The whole object is compared, so an extra entry fails as well as a missing one.
    EXPECT_EQ(signal["payload"], (nlohmann::json{{"TelemetryDeck.AppInfo.version", "1.4"},
                                                 {"TelemetryDeck.AppInfo.buildNumber", "77"},
                                                 {"TelemetryDeck.Device.platform", "Linux"},
                                                 {"TelemetryDeck.Device.systemVersion", "24.04"},
                                                 {"Export.photos", "3"}}));

    // Without a value the key is left out altogether, and an empty payload still leaves the four
    // standard entries.
    const auto launched = sender.makeBody("Vellomarine.launched", std::nullopt, {})[0];
    EXPECT_FALSE(launched.contains("floatValue"));
    EXPECT_EQ(launched["payload"].size(), 4u);
}

TEST(UsageSignalSender, SendsNothingWhenTurnedOffOrWithoutEndpointOrIdentifier)
{
    LocalServer server;
    struct Case {
        const char* name;
        bool hasEndpoint;
        bool hasAppID;
        bool sandbox;
        std::optional<bool> shareSetting;
    };
    // Each row has just one reason to stay silent. An empty last column leaves the setting
    // unwritten, which counts as on.
    const Case cases[] = {
        {"setting off", true, true, false, false},
        {"no endpoint named", false, true, false, std::nullopt},
        {"no analytics identifier", true, false, false, std::nullopt},
        {"test sandbox", true, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = core::SettingsStore::makeInMemory("usage");
        if (c.shareSetting)
            settings->setBoolean("shareUsageCounts", *c.shareSetting);
        auto config = configFor(server.base());
        if (!c.hasEndpoint)
            config.endpoint.reset();
        if (!c.hasAppID)
            config.appID.reset();
        config.sandboxActive = c.sandbox;
        app::UsageSignalSender sender(config, *settings);
        sender.sendUsageSignal("Vellomarine.launched", std::nullopt, {});
        // No install ID may even be created when nothing is to be sent.
        EXPECT_FALSE(settings->contains("anonymousInstallID"));
    }
    // A request that must not come gives nothing to wait for, so the loop runs for a fixed time,
    // once for all the cases.
    QTest::qWait(200);
    EXPECT_TRUE(server.requests.empty());
}

TEST(UsageSignalSender, AddressesNeedHttpsOrALoopbackServerAndHonourTheNamespace)
{
    auto settings = core::SettingsStore::makeInMemory("usage");
    // Turns a refused address into "none", so that refusals and addresses compare alike.
    auto address = [&](const char* endpoint, std::optional<std::string> nameSpace = std::nullopt) {
        auto config = configFor(QUrl(QString::fromUtf8(endpoint)));
        config.nameSpace = nameSpace;
        const auto url = app::UsageSignalSender(config, *settings).signalAddress();
        return url ? url->toString() : QStringLiteral("none");
    };
    EXPECT_EQ(address("https://signals.example.org"), QStringLiteral("https://signals.example.org/v2/"));
    EXPECT_EQ(address("https://signals.example.org", "beta"),
              QStringLiteral("https://signals.example.org/v2/namespace/beta/"));
    EXPECT_EQ(address("http://signals.example.org"), QStringLiteral("none")) << "plain http leaves the machine";
    EXPECT_EQ(address("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080/v2/"));

    auto config = configFor(QUrl(QStringLiteral("https://signals.example.org")));
    // Stores text where a Boolean belongs.
    settings->setString("shareUsageCounts", "yes");
    EXPECT_TRUE(app::UsageSignalSender(config, *settings).usageCountsEnabled()) << "not a Boolean counts as on";
}

} // namespace
