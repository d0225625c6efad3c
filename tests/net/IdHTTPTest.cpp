#include "net/IdExceptions.h"
#include "net/IdHTTP.h"
#include "net/MultipartForm.h"
#include "common/SystemText.h"
#include "support/ScriptServer.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
using NativeSocket = SOCKET;
using socklen_t = int;
#define closeNativeSocket closesocket
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using NativeSocket = int;
#define closeNativeSocket ::close
#endif

#include <functional>
#include <memory>

using namespace vo;
using vo::test::RecordedRequest;
using vo::test::ScriptedReply;
using vo::test::ScriptServer;

// Data-driven cases hand whole scripted replies through QFETCH.
Q_DECLARE_METATYPE(vo::test::ScriptedReply)

namespace {

const QByteArray kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 4.0)\r\n";
const QByteArray kAccept = "Accept: text/html, */*\r\n";

TIdMultiPartFormDataStream serverCheckForm()
{
    TIdMultiPartFormDataStream form(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
    form.AddField("action", "1");
    form.AddField("end", "");
    return form;
}

QByteArray hostLine(const ScriptServer &server)
{
    return "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
}

// Records the size of every write, so a test sees how the body was handed over.
class PieceRecorder : public QBuffer
{
public:
    PieceRecorder() { open(QIODevice::WriteOnly); }
    QList<qint64> pieces;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        pieces.append(len);
        return QBuffer::writeData(data, len);
    }
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A listening socket that never accepts, its queue filled: the next connect hangs in the
// handshake, as with a server that is down behind a silent firewall.
class FullBacklog
{
public:
    FullBacklog()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(fd_, 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~FullBacklog() { closeNativeSocket(fd_); }
    FullBacklog(const FullBacklog &) = delete;
    FullBacklog &operator=(const FullBacklog &) = delete;

    quint16 port() const { return port_; }
    // Connects sockets until one no longer gets through; true when the queue is full.
    bool fill()
    {
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port_);
            const bool connected = QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 300);
            fillers_.push_back(std::move(socket));
            if (!connected)
                return true;
        }
        return false;
    }

private:
    NativeSocket fd_{};
    quint16 port_ = 0;
    std::vector<std::unique_ptr<QTcpSocket>> fillers_;
};

} // namespace

class IdHTTPTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- request bytes ----

    void postGoesOutByteForByte()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok("OK"));
        TIdHTTP http;
        const TIdMultiPartFormDataStream form = serverCheckForm();
        QCOMPARE(http.PostForm(server.url("/shop/actions.php"), form), QByteArray("OK"));

        QCOMPARE(server.requests().size(), 1);
        const QByteArray expected = "POST /shop/actions.php HTTP/1.0\r\n"
                                    "Connection: keep-alive\r\n"
                                    "Content-Type: multipart/form-data; boundary=--------010226030405006\r\n"
                                    "Content-Length: 185\r\n"
                                  + hostLine(server) + kAccept + kAgent + "\r\n" + form.body();
        QCOMPARE(server.requests().at(0).bytes, expected);
        // As a multipart parser reads it: the sentinel absorbs the closing CR LF.
        const QList<QPair<QByteArray, QByteArray>> fields{{"action", "1"}, {"end", "\r\n"}};
        QCOMPARE(vo::test::parseMultipartFields(server.requests().at(0).body(),
                                                server.requests().at(0).header("Content-Type")),
                 fields);
    }

    void getBeforeAnyPostHasNoConnectionHeader()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok("v2"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/update/mainappupdate.inf")), QByteArray("v2"));
        QCOMPARE(server.requests().at(0).bytes, "GET /update/mainappupdate.inf HTTP/1.1\r\n"
                                                "Content-Type: text/html\r\n"
                                                + hostLine(server) + kAccept + kAgent + "\r\n");
    }

    void getAfterPostKeepsKeepAliveAndTheFormType()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok("OK"));
        server.queue(ScriptedReply::ok("page"));
        TIdHTTP http;
        const TIdMultiPartFormDataStream form = serverCheckForm();
        http.PostForm(server.url("/actions.php"), form);
        QCOMPARE(http.GetText(server.url("/actions.php")), QByteArray("page"));

        QCOMPARE(server.requests().at(1).bytes, "GET /actions.php HTTP/1.1\r\n"
                                                "Connection: keep-alive\r\n"
                                                "Content-Type: " + form.contentType() + "\r\n"
                                                + hostLine(server) + kAccept + kAgent + "\r\n");
        QCOMPARE(http.Request().Connection, QByteArray("keep-alive"));
        // The POST's reply had no Connection header: the GET came on a new connection.
        QCOMPARE(server.requests().at(1).connection, 1);
    }

    void failedPostStillLeavesItsSettingsBehind()
    {
        TIdHTTP http;
        const TIdMultiPartFormDataStream form = serverCheckForm();
        QVERIFY_THROWS_EXCEPTION(EIdConnectException,
                                 http.PostForm("http://127.0.0.1:" + QByteArray::number(closedPort()) + "/", form));
        QCOMPARE(http.Request().ContentType, form.contentType());
        QCOMPARE(http.Request().Connection, QByteArray("keep-alive"));
    }

    void targetHostAndPortAsTheSellerTypedThem_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::newRow("double slash kept") << QByteArray("//actions.php") << QByteArray("GET //actions.php HTTP/1.1");
        QTest::newRow("fragment dropped") << QByteArray("/a.php?x=1#top") << QByteArray("GET /a.php?x=1 HTTP/1.1");
        QTest::newRow("backslashes") << QByteArray("\\dir\\a.php") << QByteArray("GET /dir/a.php HTTP/1.1");
        QTest::newRow("nothing after host") << QByteArray() << QByteArray("GET / HTTP/1.1");
        QTest::newRow("no percent-encoding") << QByteArray("/a\xE9%zz") << QByteArray("GET /a\xE9%zz HTTP/1.1");
    }

    void targetHostAndPortAsTheSellerTypedThem()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, requestLine);
        ScriptServer server;
        server.queue(ScriptedReply::ok("x"));
        TIdHTTP http;
        const QByteArray port = QByteArray::number(server.port());
        http.GetText("HtTp://seller:secret@127.0.0.1:" + port + path);
        QCOMPARE(server.requests().at(0).requestLine(), requestLine);
        QCOMPARE(server.requests().at(0).header("Host"), "127.0.0.1:" + port);
        QVERIFY(!server.requests().at(0).hasHeader("Authorization"));
    }

    void unusableUrlsFailBeforeConnecting_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("https") << QByteArray("https://127.0.0.1:%1/actions.php") << QByteArray("https");
        QTest::newRow("HTTPS") << QByteArray("HTTPS://127.0.0.1:%1/") << QByteArray("https");
        QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1:%1/") << QByteArray("other");
        QTest::newRow("no scheme") << QByteArray("127.0.0.1:%1/actions.php") << QByteArray("bad");
        QTest::newRow("no host") << QByteArray("http:///%1/actions.php") << QByteArray("bad");
        QTest::newRow("only user") << QByteArray("http://user@:%1/") << QByteArray("bad");
        // A news base URL from a forged branding file, meant to add a header of its own.
        QTest::newRow("CR LF in the path") << QByteArray("http://127.0.0.1:%1/n\r\nX-Injected: 1/getlastnews.php")
                                           << QByteArray("unsendable");
        QTest::newRow("space in the query") << QByteArray("http://127.0.0.1:%1/a.php?x=1 HTTP/1.0")
                                            << QByteArray("unsendable");
        QTest::newRow("tab in the host") << QByteArray("http://127.0.0.1\t:%1/") << QByteArray("unsendable");
        QTest::newRow("NUL") << QByteArrayLiteral("http://127.0.0.1:%1/a\0b") << QByteArray("unsendable");
        QTest::newRow("DEL in the fragment") << QByteArray("http://127.0.0.1:%1/a#\x7F") << QByteArray("unsendable");
    }

    void unusableUrlsFailBeforeConnecting()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, kind);
        ScriptServer server;
        server.queue(ScriptedReply::ok("x"));
        TIdHTTP http;
        url.replace("%1", QByteArray::number(server.port()));
        try {
            http.GetText(url);
            QFAIL("no failure");
        } catch (const EIdIOHandlerPropInvalid &e) {
            QCOMPARE(kind, QByteArray("https"));
            QCOMPARE(e.text(), QStringLiteral("IOHandler value is not valid"));
        } catch (const EIdUnknownProtocol &e) {
            QCOMPARE(kind, QByteArray("other"));
            QVERIFY(e.text().isEmpty());
        } catch (const EIdUnsendableURL &) {
            QCOMPARE(kind, QByteArray("unsendable"));
        } catch (const EIdMalformedURL &) {
            QCOMPARE(kind, QByteArray("bad"));
        }
        QTest::qWait(20);
        QCOMPARE(server.connectionCount(), 0);
        QVERIFY(!http.busy());
    }

    // ---- connection reuse ----

    void connectionsReusedOrClosedByTheRules_data()
    {
        // Each row: the operations in order (P = POST, G = GET), the reply headers for each,
        // and the connection index each request must arrive on.
        QTest::addColumn<QByteArray>("ops");
        QTest::addColumn<QList<QByteArray>>("replyHeaders");
        QTest::addColumn<QList<int>>("connections");
        QTest::newRow("GET, GET reuse") << QByteArray("GG") << QList<QByteArray>{"", ""} << QList<int>{0, 0};
        QTest::newRow("GET close") << QByteArray("GG") << QList<QByteArray>{"Connection: close\r\n", ""}
                                   << QList<int>{0, 1};
        QTest::newRow("GET Proxy-Connection CLOSE")
            << QByteArray("GG") << QList<QByteArray>{"Proxy-Connection:  CLOSE \r\n", ""} << QList<int>{0, 1};
        QTest::newRow("POST after GET reconnects")
            << QByteArray("GP") << QList<QByteArray>{"Connection: keep-alive\r\n", ""} << QList<int>{0, 1};
        QTest::newRow("POST keep-alive, GET reuses")
            << QByteArray("PG") << QList<QByteArray>{"Connection: Keep-Alive\r\n", ""} << QList<int>{0, 0};
        QTest::newRow("POST without header closes")
            << QByteArray("PG") << QList<QByteArray>{"", ""} << QList<int>{0, 1};
        QTest::newRow("POST, POST always new")
            << QByteArray("PP") << QList<QByteArray>{"Connection: keep-alive\r\n", ""} << QList<int>{0, 1};
    }

    void connectionsReusedOrClosedByTheRules()
    {
        QFETCH(QByteArray, ops);
        QFETCH(QList<QByteArray>, replyHeaders);
        QFETCH(QList<int>, connections);
        ScriptServer server;
        for (const QByteArray &headers : replyHeaders)
            server.queue(ScriptedReply::ok("r", headers));
        TIdHTTP http;
        const TIdMultiPartFormDataStream form = serverCheckForm();
        for (const char op : ops) {
            const QByteArray reply = op == 'P' ? http.PostForm(server.url("/a"), form) : http.GetText(server.url("/a"));
            QCOMPARE(reply, QByteArray("r"));
        }
        QCOMPARE(server.requests().size(), connections.size());
        for (qsizetype i = 0; i < connections.size(); ++i)
            QCOMPARE(server.requests().at(i).connection, connections.at(i));
    }

    void readUntilCloseLeavesNoConnectionToReuse()
    {
        ScriptServer server;
        server.queue(ScriptedReply("HTTP/1.0 200 OK\r\n\r\nall of it").close());
        server.queue(ScriptedReply::ok("second"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/one")), QByteArray("all of it"));
        QCOMPARE(http.GetText(server.url("/two")), QByteArray("second"));
        QCOMPARE(server.requests().at(1).connection, 1);
    }

    // ---- redirects ----

    void redirectedPostIsPostedAgainWithTheSameBody()
    {
        ScriptServer server;
        server.queue(ScriptedReply::withBody("302 Found", "moved, see there", "Location: /new/actions.php\r\n"));
        server.queue(ScriptedReply::ok("OK"));
        TIdHTTP http;
        TIdMultiPartFormDataStream form = serverCheckForm();
        form.AddField("prodname", "100% \"pure\"\r\nline");
        QCOMPARE(http.PostForm(server.url("/actions.php"), form), QByteArray("OK"));

        QCOMPARE(server.requests().size(), 2);
        const RecordedRequest &second = server.requests().at(1);
        QCOMPARE(second.requestLine(), QByteArray("POST /new/actions.php HTTP/1.0"));
        QCOMPARE(second.body(), form.body());
        QCOMPARE(second.body(), server.requests().at(0).body());
        QCOMPARE(second.header("Host"), server.requests().at(0).header("Host"));
    }

    void relativeLocationsResolveAgainstTheRequestedPath_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::newRow("dot-dot") << QByteArray("../b/./c.php?x=1") << QByteArray("GET /a/b/c.php?x=1 HTTP/1.1");
        QTest::newRow("sibling") << QByteArray("f.php") << QByteArray("GET /a/d/f.php HTTP/1.1");
        QTest::newRow("absolute path") << QByteArray("/root/../g.php") << QByteArray("GET /g.php HTTP/1.1");
        QTest::newRow("too many dot-dots") << QByteArray("../../../h") << QByteArray("GET /h HTTP/1.1");
        QTest::newRow("URL in the query") << QByteArray("/next.php?back=http://a.example/x")
                                          << QByteArray("GET /next.php?back=http://a.example/x HTTP/1.1");
    }

    void relativeLocationsResolveAgainstTheRequestedPath()
    {
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, requestLine);
        ScriptServer server;
        server.queue(ScriptedReply::redirect(location, "301 Moved Permanently"));
        server.queue(ScriptedReply::ok("there"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/a/d/e.php")), QByteArray("there"));
        QCOMPARE(server.requests().at(1).requestLine(), requestLine);
    }

    void absoluteLocationOnAnotherPortIsFollowed()
    {
        ScriptServer first;
        ScriptServer second;
        first.queue(ScriptedReply::redirect(second.url("/landing")));
        second.queue(ScriptedReply::ok("landed"));
        TIdHTTP http;
        QCOMPARE(http.GetText(first.url("/start")), QByteArray("landed"));
        QCOMPARE(second.requests().at(0).header("Host"), "127.0.0.1:" + QByteArray::number(second.port()));
    }

    void fifteenthRedirectEndsQuietlyWithNothing()
    {
        ScriptServer server;
        for (int i = 0; i < 16; ++i)
            server.queue(ScriptedReply::redirect("/hop" + QByteArray::number(i), "307 Temporary Redirect"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/start")), QByteArray());
        QCOMPARE(server.requests().size(), 15);
        QCOMPARE(http.LastStatusLine(), QByteArray("HTTP/1.1 307 Temporary Redirect"));

        // The count starts again with every operation; a 200 after fourteen redirects is a body.
        ScriptServer again;
        for (int i = 0; i < 14; ++i)
            again.queue(ScriptedReply::redirect("/hop"));
        again.queue(ScriptedReply::ok("made it"));
        QCOMPARE(http.GetText(again.url("/start")), QByteArray("made it"));
        QCOMPARE(again.requests().size(), 15);

        // Closing the window while the last redirect's body is discarded is a failure, not "nothing".
        ScriptServer cut;
        for (int i = 0; i < 14; ++i)
            cut.queue(ScriptedReply::redirect("/hop"));
        cut.queue(ScriptedReply("HTTP/1.1 302 Found\r\nLocation: /hop\r\nContent-Length: 100\r\n\r\nonly part"));
        connect(&cut, &ScriptServer::requestReceived, this, [&](int index) {
            if (index == 14)
                QTimer::singleShot(30, &http, &TIdHTTP::Disconnect);
        });
        QVERIFY_THROWS_EXCEPTION(EIdConnClosedGracefully, http.GetText(cut.url("/start")));
    }

    void anyReplyWithLocationRedirects()
    {
        ScriptServer server;
        server.queue(ScriptedReply::withBody("200 OK", "ignored", "Location: /real\r\n"));
        server.queue(ScriptedReply::ok("real"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/")), QByteArray("real"));
    }

    void redirectWithoutLocationIsAProtocolError()
    {
        ScriptServer server;
        server.queue(ScriptedReply::withBody("302 Found", "nowhere"));
        TIdHTTP http;
        try {
            http.GetText(server.url("/"));
            QFAIL("no failure");
        } catch (const EIdHTTPProtocolException &e) {
            QCOMPARE(e.ErrorCode(), 302);
            QCOMPARE(e.ErrorMessage(), QByteArray("nowhere"));
        }
        QCOMPARE(server.requests().size(), 1);
    }

    void locationWithControlBytesFailsAndSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("CR") << QByteArray("/a\rX-Injected: 1");
        QTest::newRow("NUL") << QByteArrayLiteral("/a\0b");
        QTest::newRow("tab inside") << QByteArray("/a\tb");
        QTest::newRow("DEL") << QByteArray("/a\x7f" "b");
        QTest::newRow("space inside") << QByteArray("/a b");
    }

    void locationWithControlBytesFailsAndSendsNothing()
    {
        QFETCH(QByteArray, location);
        ScriptServer server;
        server.queue(ScriptedReply::redirect(location));
        server.queue(ScriptedReply::ok("after"));
        TIdHTTP http;
        try {
            http.GetText(server.url("/first"));
            QFAIL("no failure");
        } catch (const EIdHTTPProtocolException &e) {
            QCOMPARE(e.ErrorCode(), 302);
        }
        // Had the redirect gone out, it would have taken the reply queued for this request.
        QCOMPARE(http.GetText(server.url("/after")), QByteArray("after"));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(1).requestLine(), QByteArray("GET /after HTTP/1.1"));
    }

    void slowRedirectBodyIsAbandonedAndTheRedirectFollowed()
    {
        ScriptServer server;
        server.queue(ScriptedReply("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 100\r\n\r\nonly part"));
        server.queue(ScriptedReply::ok("next"));
        TIdHTTP http;
        http.setLimits({50, TIdHTTP::kErrorBodyMs, TIdHTTP::kMaxTextReply});
        QCOMPARE(http.GetText(server.url("/")), QByteArray("next"));
        // The half-read connection was not used again.
        QCOMPARE(server.requests().at(1).connection, 1);
    }

    // ---- reply status and framing ----

    void missingPageFailsWithItsStatusLineAndBody()
    {
        ScriptServer server;
        server.queue(ScriptedReply::withBody("404 Not Found", "<h1>Not here</h1>"));
        TIdHTTP http;
        try {
            http.GetText(server.url("/actions.php"));
            QFAIL("no failure");
        } catch (const EIdHTTPProtocolException &e) {
            QCOMPARE(e.ErrorCode(), 404);
            QCOMPARE(e.StatusLine(), QByteArray("HTTP/1.1 404 Not Found"));
            QCOMPARE(e.text(), QStringLiteral("HTTP/1.1 404 Not Found"));
            QCOMPARE(e.ErrorMessage(), QByteArray("<h1>Not here</h1>"));
        }
        QCOMPARE(http.LastStatusLine(), QByteArray("HTTP/1.1 404 Not Found"));
    }

    void otherFailingStatuses_data()
    {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<int>("code");
        QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified") << 304;
        QTest::newRow("401") << QByteArray("HTTP/1.1 401 Unauthorized") << 401;
        QTest::newRow("500") << QByteArray("HTTP/1.0 500 Oops") << 500;
        QTest::newRow("101") << QByteArray("HTTP/1.1 101 Switching") << 101;
        QTest::newRow("no number") << QByteArray("HTTP/1.1 OK") << -1;
    }

    void otherFailingStatuses()
    {
        QFETCH(QByteArray, statusLine);
        QFETCH(int, code);
        ScriptServer server;
        server.queue(ScriptedReply(statusLine + "\r\nContent-Length: 0\r\n\r\n"));
        TIdHTTP http;
        try {
            http.GetText(server.url("/"));
            QFAIL("no failure");
        } catch (const EIdHTTPProtocolException &e) {
            QCOMPARE(e.ErrorCode(), code);
            QCOMPARE(e.StatusLine(), statusLine);
        }
    }

    void notModifiedHasNoBodyToRead()
    {
        ScriptServer server;
        server.queue(ScriptedReply("HTTP/1.1 304 Not Modified\r\n\r\nnot a body").close());
        TIdHTTP http;
        try {
            http.GetText(server.url("/"));
            QFAIL("no failure");
        } catch (const EIdHTTPProtocolException &e) {
            QCOMPARE(e.ErrorCode(), 304);
            QCOMPARE(e.ErrorMessage(), QByteArray());
        }
    }

    void slowErrorBodyIsCutAtItsLimit()
    {
        ScriptServer server;
        server.queue(ScriptedReply("HTTP/1.1 500 Busy\r\nContent-Length: 100\r\n\r\npartial"));
        TIdHTTP http;
        http.setLimits({TIdHTTP::kRedirectDiscardMs, 50, TIdHTTP::kMaxTextReply});
        try {
            http.GetText(server.url("/"));
            QFAIL("no failure");
        } catch (const EIdHTTPProtocolException &e) {
            QCOMPARE(e.ErrorMessage(), QByteArray("partial"));
        }
    }

    void bodiesFramedEveryWay_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QByteArray>("body");
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "5\r\nHello\r\n7;name=x\r\n, world\r\n0\r\n\r\n";
        QTest::newRow("chunked at once") << ScriptedReply(chunked) << QByteArray("Hello, world");
        QTest::newRow("chunked in 3-byte pieces") << ScriptedReply().sendInPieces(chunked, 3, 1)
                                                  << QByteArray("Hello, world");
        QTest::newRow("chunked, folded header")
            << ScriptedReply("HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n\tchunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n")
            << QByteArray("abc");
        QTest::newRow("chunk size not hex ends body")
            << ScriptedReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\nzz\r\n\r\n")
            << QByteArray("ab");
        QTest::newRow("until close") << ScriptedReply("HTTP/1.1 200 OK\r\n\r\nto the end").close()
                                     << QByteArray("to the end");
        QTest::newRow("length zero") << ScriptedReply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << QByteArray();
        QTest::newRow("204 has no body") << ScriptedReply("HTTP/1.1 204 No Content\r\n\r\nnot a body").close()
                                         << QByteArray();
        QTest::newRow("100 then 200")
            << ScriptedReply("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\nX: y\r\n\r\n"
                             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK")
            << QByteArray("OK");
        QTest::newRow("LF only, CR dropped")
            << ScriptedReply("HTTP/1.1 200 OK\nContent-Length: 3\n\nabc") << QByteArray("abc");
    }

    void bodiesFramedEveryWay()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QByteArray, body);
        ScriptServer server;
        server.queue(reply);
        TIdHTTP http;
        http.setReadTimeout(5000);
        QCOMPARE(http.GetText(server.url("/")), body);
    }

    void framingDecidesBodyAndConnection_data()
    {
        // Each row: the reply, then the body read and the connection that the next request
        // arrives on, or -1 when the reply fails as a protocol error.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("nextConnection");
        const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
        QTest::newRow("trailers read to the empty line")
            << chunkedHead + "\r\n5\r\nHello\r\n0\r\nX-One: 1\r\nX-Two: 2\r\n\r\n" << QByteArray("Hello") << 0;
        QTest::newRow("chunked beside a length, then closed")
            << chunkedHead + "Content-Length: 3\r\n\r\n5\r\nHello\r\n0\r\n\r\n" << QByteArray("Hello") << 1;
        QTest::newRow("one length listed twice")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nHello") << QByteArray("Hello") << 0;
        QTest::newRow("one length in two headers")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length:5\r\n\r\nHello")
            << QByteArray("Hello") << 0;
        QTest::newRow("two lengths in a list")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n\r\nHello!") << QByteArray() << -1;
        QTest::newRow("two lengths in two headers")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nContent-Length: 5\r\n\r\nHello!") << QByteArray()
            << -1;
        QByteArray trailers;
        for (int i = 0; i < 5; ++i)
            trailers += "X-Pad: " + QByteArray(16000, 'p') + "\r\n";
        QTest::newRow("trailers past the head limit")
            << chunkedHead + "\r\n5\r\nHello\r\n0\r\n" + trailers + "\r\n" << QByteArray() << -1;
    }

    void framingDecidesBodyAndConnection()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        QFETCH(int, nextConnection);
        ScriptServer server;
        server.queue(ScriptedReply(reply));
        server.queue(ScriptedReply::ok("next"));
        TIdHTTP http;
        http.setReadTimeout(5000);
        if (nextConnection < 0) {
            QVERIFY_THROWS_EXCEPTION(EIdHTTPProtocolException, http.GetText(server.url("/")));
        } else {
            QCOMPARE(http.GetText(server.url("/")), body);
        }
        QCOMPARE(http.GetText(server.url("/")), QByteArray("next"));
        // A failed reply leaves nothing to reuse.
        QCOMPARE(server.requests().at(1).connection, nextConnection < 0 ? 1 : nextConnection);
    }

    void connectionClosedWhereMoreWasDue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing at all") << QByteArray();
        QTest::newRow("inside status line") << QByteArray("HTTP/1.1 200");
        QTest::newRow("inside headers") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n");
        QTest::newRow("inside a chunk") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc");
        QTest::newRow("before last chunk") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    }

    void connectionClosedWhereMoreWasDue()
    {
        QFETCH(QByteArray, bytes);
        ScriptServer server;
        server.queue(ScriptedReply(bytes).close());
        server.queue(ScriptedReply::ok("recovered"));
        TIdHTTP http;
        QVERIFY_THROWS_EXCEPTION(EIdConnClosedGracefully, http.GetText(server.url("/")));
        QVERIFY(!http.busy());
        // The client stays usable.
        QCOMPARE(http.GetText(server.url("/")), QByteArray("recovered"));
    }

    void cutOffBodyFailsEveryOperation_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<bool>("reset");
        const QByteArray shortHead = "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n";
        QTest::newRow("closed short of its length") << ScriptedReply(shortHead + "only this").close() << false;
        QTest::newRow("reset short of its length") << ScriptedReply(shortHead + "only this").reset() << true;
        QTest::newRow("reset before the status line") << ScriptedReply().reset() << true;
        QTest::newRow("reset in a body read to the close")
            << ScriptedReply("HTTP/1.1 200 OK\r\n\r\nsome").reset() << true;
        QTest::newRow("reset inside a chunk")
            << ScriptedReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc").reset() << true;
    }

    void cutOffBodyFailsEveryOperation()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(bool, reset);
        if (reset && vo::test::underWine())
            QSKIP("Wine passes a reset to Qt's socket as no event at all: the read waits on");
        ScriptServer server;
        for (int i = 0; i < 3; ++i)
            server.queue(reply);
        TIdHTTP http;
        PieceRecorder sink;
        const QList<std::function<void()>> operations{
            [&] { http.GetText(server.url("/")); },
            [&] { http.PostForm(server.url("/"), serverCheckForm()); },
            [&] { http.GetToStream(server.url("/"), sink); },
        };
        for (const std::function<void()> &operation : operations) {
            try {
                operation();
                QFAIL("a cut-off reply passed for whole");
            } catch (const EIdSocketError &e) {
                QVERIFY2(reset, "an orderly close read as a network failure");
                QCOMPARE(e.text(), QStringLiteral("Socket Error # 10054\r\nConnection reset by peer."));
            } catch (const EIdConnClosedGracefully &) {
                QVERIFY2(!reset, "a reset read as an orderly close");
            }
        }
        QCOMPARE(server.requests().size(), 3);
        // The sink keeps what arrived, as the caller may want to know; a reset may discard it.
        if (!reset)
            QCOMPARE(sink.data(), QByteArray("only this"));
    }

    void headsAreBoundedAsAWhole()
    {
        // The status line, the headers and the empty line of one reply, `size` bytes in all.
        const auto headOf = [](qsizetype size) {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
            const qsizetype pad = size - 2 - head.size();
            const qsizetype lines = pad / 16000 + 1;
            for (qsizetype i = 0; i < lines; ++i)
                head += "X:" + QByteArray(pad / lines + (i < pad % lines ? 1 : 0) - 4, 'p') + "\r\n";
            return head + "\r\n";
        };
        QCOMPARE(headOf(65536).size(), 65536);
        ScriptServer server;
        server.queue(ScriptedReply(headOf(65536) + "OK"));
        server.queue(ScriptedReply(headOf(65537) + "OK"));
        // Interim replies count with the final one.
        server.queue(ScriptedReply("HTTP/1.1 100 Continue\r\n\r\n" + headOf(65536 - 25) + "OK"));
        server.queue(ScriptedReply("HTTP/1.1 100 Continue\r\n\r\n" + headOf(65536 - 24) + "OK"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/")), QByteArray("OK"));
        QVERIFY_THROWS_EXCEPTION(EIdReplyHeadTooLarge, http.GetText(server.url("/")));
        QCOMPARE(http.GetText(server.url("/")), QByteArray("OK"));
        QVERIFY_THROWS_EXCEPTION(EIdHTTPProtocolException, http.GetText(server.url("/")));
        QVERIFY(!http.busy());
    }

    void headerLinesUpTo16384BytesPass()
    {
        const QByteArray prefix = "X-Pad: ";
        const QByteArray longest = prefix + QByteArray(16384 - prefix.size(), 'p');
        ScriptServer server;
        server.queue(ScriptedReply().sendInPieces("HTTP/1.1 200 OK\r\n" + longest + "\r\nContent-Length: 2\r\n\r\nOK",
                                                  4096, 1));
        server.queue(ScriptedReply("HTTP/1.1 200 OK\r\n" + longest + "p\r\nContent-Length: 2\r\n\r\nOK"));
        server.queue(ScriptedReply("HTTP/1.1 200 OK\n" + longest + "p\nContent-Length: 2\n\nOK"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/")), QByteArray("OK"));
        QVERIFY_THROWS_EXCEPTION(EIdReadLnMaxLineLengthExceeded, http.GetText(server.url("/")));
        QVERIFY_THROWS_EXCEPTION(EIdReadLnMaxLineLengthExceeded, http.GetText(server.url("/")));
    }

    void textRepliesOverTheLimitFail()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok(QByteArray(1000, 'a')));
        server.queue(ScriptedReply("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(1001, 'b')).close());
        TIdHTTP http;
        http.setLimits({TIdHTTP::kRedirectDiscardMs, TIdHTTP::kErrorBodyMs, 1000});
        QCOMPARE(http.GetText(server.url("/")).size(), 1000);
        QVERIFY_THROWS_EXCEPTION(EIdReplyTooLarge, http.GetText(server.url("/")));
        QVERIFY(!http.busy());
    }

    void eachOperationStopsAtItsOwnCap()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok("0123456789"));
        server.queue(ScriptedReply::ok("0123456789A"));
        // No framing and no end: only the cap stops it.
        server.queue(ScriptedReply("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(70000, 'e')));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/"), 10), QByteArray("0123456789"));
        QVERIFY_THROWS_EXCEPTION(EIdReplyTooLarge, http.PostForm(server.url("/"), serverCheckForm(), 10));
        PieceRecorder sink;
        QVERIFY_THROWS_EXCEPTION(EIdReplyTooLarge, http.GetToStream(server.url("/"), sink, 40000));
        QVERIFY(sink.data().size() <= 40000);
        QVERIFY(!http.busy());
    }

    void interimRepliesAreCapped()
    {
        const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
        ScriptServer server;
        server.queue(ScriptedReply(interim.repeated(TIdHTTP::kMaxInterimReplies) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"));
        server.queue(ScriptedReply(interim.repeated(TIdHTTP::kMaxInterimReplies + 1) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/")), QByteArray("OK"));
        try {
            http.GetText(server.url("/"));
            QFAIL("no failure");
        } catch (const EIdHTTPProtocolException &e) {
            QCOMPARE(e.ErrorCode(), 100);
        }
    }

    // ---- GetToStream ----

    void streamGetsThePiecesAsTheyArrive()
    {
        QByteArray body(100000, Qt::Uninitialized);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(i * 7);
        ScriptServer server;
        server.queue(ScriptedReply::ok(body));
        TIdHTTP http;
        PieceRecorder sink;
        http.GetToStream(server.url("/big.bin"), sink);
        QCOMPARE(sink.data(), body);
        QVERIFY(sink.pieces.size() >= 4);
        for (const qint64 piece : sink.pieces)
            QVERIFY2(piece > 0 && piece <= 32768, QByteArray::number(piece).constData());
    }

    void streamKeepsWhatArrivedBeforeAFailure()
    {
        ScriptServer server;
        server.queue(ScriptedReply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(300, 'x')));
        TIdHTTP http;
        http.setReadTimeout(100);
        PieceRecorder sink;
        QVERIFY_THROWS_EXCEPTION(EIdReadTimeout, http.GetToStream(server.url("/"), sink));
        QCOMPARE(sink.data(), QByteArray(300, 'x'));
    }

    void streamThatRefusesBytesFails()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok("data"));
        TIdHTTP http;
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
        QVERIFY_THROWS_EXCEPTION(EIdSinkWriteError, http.GetToStream(server.url("/"), readOnly));
    }

    // ---- cookies ----

    void cookiesGoBackToTheirServer()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok("page", "Set-Cookie: sid=abc; path=/\r\n"
                                               "set-cookie2: lang=\"en\"; Version=1; Path=/\r\n"
                                               "Set-Cookie: stolen=1; domain=example.com; path=/\r\n"
                                               "Set-Cookie: deep=2; path=/admin/\r\n"
                                               "Set-Cookie: safe=3; secure\r\n"
                                               "Set-Cookie: empty=; path=/\r\n"));
        server.queue(ScriptedReply::ok("OK"));
        server.queue(ScriptedReply::ok("admin", "Connection: keep-alive\r\n"));
        TIdHTTP http;
        http.GetText(server.url("/actions.php"));
        http.PostForm(server.url("/actions.php"), serverCheckForm());
        http.GetText(server.url("/admin/x.php"));

        QVERIFY(!server.requests().at(0).hasHeader("Cookie"));
        QCOMPARE(server.requests().at(1).header("Cookie"), QByteArray("sid=abc; lang=en"));
        QCOMPARE(server.requests().at(1).headerNames().last(), QByteArray("Cookie"));
        QCOMPARE(server.requests().at(2).header("Cookie"), QByteArray("deep=2; sid=abc; lang=en"));
    }

    void cookieSetOnARedirectIsSentWithTheNextHop()
    {
        ScriptServer server;
        server.queue(ScriptedReply::withBody("302 Found", {}, "Location: /in\r\nSet-Cookie: login=yes\r\n"));
        server.queue(ScriptedReply::ok("inside"));
        TIdHTTP http;
        QCOMPARE(http.GetText(server.url("/")), QByteArray("inside"));
        QCOMPARE(server.requests().at(1).header("Cookie"), QByteArray("login=yes"));
    }

    // ---- waiting ----

    void stalledServerTimesOutAtReadTimeout()
    {
        ScriptServer server; // answers nothing
        TIdHTTP http;
        http.setReadTimeout(200);
        try {
            http.GetText(server.url("/"));
            QFAIL("no failure");
        } catch (const EIdReadTimeout &e) {
            QCOMPARE(e.text(), QStringLiteral("Read Timeout"));
        }
        QCOMPARE(server.requests().size(), 1);
    }

    void trickleEndsWhenItsTransferBudgetIsSpent()
    {
        ScriptServer server;
        // Each byte well within the read limit, the whole far beyond the budget.
        server.queue(ScriptedReply().sendInPieces("HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + QByteArray(200, 't'), 1, 20));
        TIdHTTP http;
        http.setReadTimeout(1000);
        TIdHTTP::Limits limits;
        limits.transferGraceMs = 100;
        limits.minBytesPerSecond = TIdHTTP::kMaxTextReply;
        http.setLimits(limits);
        QVERIFY_THROWS_EXCEPTION(EIdReadTimeout, http.GetText(server.url("/")));
        QVERIFY(!http.busy());
    }

    void trickleWithinTheLimitIsNoTimeout()
    {
        ScriptServer server;
        server.queue(ScriptedReply().sendInPieces("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nslowly", 8, 40));
        TIdHTTP http;
        http.setReadTimeout(150);
        QCOMPARE(http.GetText(server.url("/")), QByteArray("slowly"));
    }

    void refusedConnectionFailsWithSocketErrorText()
    {
        TIdHTTP http;
        try {
            http.GetText("http://127.0.0.1:" + QByteArray::number(closedPort()) + "/");
            QFAIL("no failure");
        } catch (const EIdConnectException &e) {
            QCOMPARE(e.LastError(), 10061);
            QCOMPARE(e.text(), QStringLiteral("Socket Error # 10061\r\nConnection refused."));
        }
    }

    void unknownHostFailsWithSocketErrorText()
    {
        TIdHTTP http;
        http.setReadTimeout(3000);
        try {
            http.GetText("http://nonexistent.invalid/");
            QFAIL("no failure");
        } catch (const EIdSocketError &e) {
            QCOMPARE(e.LastError(), 11001);
            QCOMPARE(e.text(), QStringLiteral("Socket Error # 11001\r\nHost not found."));
        } catch (const EIdConnectTimeout &) {
            QSKIP("the name server did not answer within the limit");
        }
    }

    void connectLimitIsTheReadTimeout()
    {
        FullBacklog silent;
        if (!silent.fill())
            QSKIP("this kernel accepts connections beyond the listen queue");
        TIdHTTP http;
        http.setReadTimeout(200);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);
        try {
            http.GetText("http://127.0.0.1:" + QByteArray::number(silent.port()) + "/");
            QFAIL("no failure");
        } catch (const EIdConnectTimeout &e) {
            QCOMPARE(e.text(), QStringLiteral("Connect timed out."));
        }
        // The window went on with its work while the connection was being attempted.
        QVERIFY(ticks >= 3);
    }

    void qtGivingUpEndsNoConnect()
    {
        FullBacklog silent;
        if (!silent.fill())
            QSKIP("this kernel accepts connections beyond the listen queue");
        TIdHTTP http; // ReadTimeout 0
        TIdHTTP::Limits limits;
        limits.connectTimeoutMs = 1000;
        http.setLimits(limits);
        // Qt abandons a connect on a 30-second timer of the socket's own; cut it to 50 ms
        // whenever it starts, so that Qt gives up many times within the client's limit.
        int givingUps = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            for (QTimer *qtTimer : http.findChildren<QTimer *>()) {
                if (qtTimer->isActive() && qtTimer->interval() >= 30000) {
                    qtTimer->start(50);
                    ++givingUps;
                }
            }
        });
        ticker.start(10);
        QVERIFY_THROWS_EXCEPTION(EIdConnectTimeout,
                                 http.GetText("http://127.0.0.1:" + QByteArray::number(silent.port()) + "/"));
        QVERIFY(givingUps >= 2);
    }

    void windowStaysResponsiveAndDisconnectEndsTheWait()
    {
        ScriptServer server; // accepts, never answers
        TIdHTTP http;        // ReadTimeout 0: no limit
        // The transfer budget starts at the first reply byte; silence never spends it.
        TIdHTTP::Limits limits;
        limits.transferGraceMs = 1;
        http.setLimits(limits);
        int ticks = 0;
        bool sawBusy = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            sawBusy = http.busy();
            if (++ticks == 5)
                http.Disconnect();
        });
        ticker.start(20);
        QVERIFY_THROWS_EXCEPTION(EIdConnClosedGracefully, http.GetText(server.url("/")));
        QCOMPARE(ticks, 5);
        QVERIFY(sawBusy);
        QVERIFY(!http.busy());
        QCOMPARE(server.requests().size(), 1);
    }

    void disconnectDuringABodyFailsTheStream()
    {
        ScriptServer server;
        server.queue(ScriptedReply("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nbegin"));
        TIdHTTP http;
        PieceRecorder sink;
        connect(&server, &ScriptServer::requestReceived, this,
                [&] { QTimer::singleShot(30, &http, &TIdHTTP::Disconnect); });
        QVERIFY_THROWS_EXCEPTION(EIdConnClosedGracefully, http.GetToStream(server.url("/"), sink));
        QCOMPARE(sink.data(), QByteArray("begin"));
    }

    void secondOperationWhileOneWaitsIsRefusedAndSendsNothing()
    {
        ScriptServer server;
        TIdHTTP http;
        bool refused = false;
        int requestsAtRefusal = -1;
        connect(&server, &ScriptServer::requestReceived, this, [&] {
            QTimer::singleShot(10, this, [&] {
                try {
                    http.PostForm(server.url("/other"), serverCheckForm());
                } catch (const EIdClientBusy &) {
                    refused = true;
                }
                requestsAtRefusal = int(server.requests().size());
                http.Disconnect();
            });
        });
        QVERIFY_THROWS_EXCEPTION(EIdConnClosedGracefully, http.GetText(server.url("/first")));
        QVERIFY(refused);
        QCOMPARE(requestsAtRefusal, 1);
        QTest::qWait(20);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connectionCount(), 1);
        // The refused POST left the request record alone.
        QCOMPARE(http.Request().ContentType, QByteArray("text/html"));
    }

    void quittingTheApplicationEndsTheWait()
    {
        ScriptServer server;
        TIdHTTP http;
        QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(0); });
        QVERIFY_THROWS_EXCEPTION(EIdConnClosedGracefully, http.GetText(server.url("/")));
        // Once quitting, every wait returns at once; the client must not spin or hang.
        QVERIFY_THROWS_EXCEPTION(EIdException, http.GetText(server.url("/")));
        // Let the test run on: a completed exec() clears the quitting state.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    void disconnectWithoutOperationJustCloses()
    {
        ScriptServer server;
        server.queue(ScriptedReply::ok("a"));
        server.queue(ScriptedReply::ok("b"));
        TIdHTTP http;
        http.Disconnect();
        QCOMPARE(http.GetText(server.url("/")), QByteArray("a"));
        http.Disconnect();
        QCOMPARE(http.GetText(server.url("/")), QByteArray("b"));
        QCOMPARE(server.requests().at(1).connection, 1);
    }
};


QTEST_GUILESS_MAIN(IdHTTPTest)
#include "IdHTTPTest.moc"
