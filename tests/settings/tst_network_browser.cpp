// The network page: UNC paths and favourites, smb:// addresses (and their passwords) opened
// through a GVfs mount, cast-device discovery against fake devices, the stream server, and
// casting to a device written by other hands: the castv2 package's TLS server and framing,
// driven by support/cast-device/device.js. A cast must connect, launch, load and see PLAYING
// with the device holding the very bytes of the file; the file is served only to that cast,
// under a secret address on the interface toward the device, and no longer once the cast
// fails, ends or is stopped; a second cast stops the first on the device first.
#include "FakeEngineSession.h"
#include "FakeHttpServer.h"
#include "TestFiles.h"
#include "engine/MpvCore.h"
#include "online/MediaStreamServer.h"
#include "settings/CastDiscovery.h"
#include "settings/NetworkBrowserWidget.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {
// The HTTP status a plain GET of `url` gets; 0 when nothing answers there.
int statusOf(const QString &url)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    return QTest::qWaitFor([&] { return reply->isFinished(); }, 5000)
               ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
               : -1;
}
} // namespace

class NetworkBrowserTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir runtime_;
    QByteArray path_ = qgetenv("PATH");
    QByteArray film_;
    FakeEngine engine_ = makeFakeEngine(true);
    QProcess device_;
    QList<QJsonObject> events_; // what the device reported, in order

    QList<QJsonObject> events(const QString &kind, const QString &type = {}) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : events_)
            if (event["event"] == kind && (type.isEmpty() || event["type"] == type))
                found << event;
        return found;
    }
    void cast(NetworkBrowserWidget &page, const QString &file)
    {
        engine_.fake->properties.insert(QStringLiteral("path"), writeTestFile(runtime_.filePath(file), film_));
        page.findChild<QLineEdit *>(QStringLiteral("castIpEdit"))->setText(QStringLiteral("127.0.0.1"));
        buttonWithText(page, QStringLiteral("캐스팅 시작"))->click();
    }

    // The device runs from the first cast on. Not a skip without node: CI installs it with
    // scripts/install-deps.sh --tests, and must run these.
    bool deviceRunning()
    {
        if (device_.state() == QProcess::Running)
            return true;
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            return false;
        for (int i = 0; film_.isEmpty() && i < 40000; ++i)
            film_ += QByteArray::number(i) + ' ';
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=cast",
                                                  "-keyout", runtime_.filePath("key.pem"), "-out", runtime_.filePath("cert.pem")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NODE_PATH"), qEnvironmentVariable("VELMORAN_CAST_DEVICE_MODULES"));
        device_.setProcessEnvironment(environment);
        device_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&device_, &QProcess::readyReadStandardOutput, this, [this] {
            while (device_.canReadLine())
                events_ << QJsonDocument::fromJson(device_.readLine()).object();
        });
        device_.start(QStringLiteral("node"), {qEnvironmentVariable("VELMORAN_CAST_DEVICE_SCRIPT"), runtime_.filePath("key.pem"),
                                               runtime_.filePath("cert.pem")});
        if (!QTest::qWaitFor([this] { return !events("listening").isEmpty(); }, 20000))
            return false;
        qputenv("VELMORAN_CAST_PORT", QByteArray::number(events("listening").first()["port"].toInt()));
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }
    void cleanup() { qputenv("PATH", path_); }
    void cleanupTestCase()
    {
        device_.kill();
        device_.waitForFinished(3000);
    }

    void uncPaths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("server, share, file") << "\\\\nas\\media\\film.mkv" << "smb://nas/media/film.mkv";
        QTest::newRow("one backslash") << "\\nas\\media" << "\\nas\\media";
    }
    void uncPaths()
    {
        QFETCH(QString, typed);
        QTEST(NetworkBrowserWidget::toSmbUrl(typed), "opened");
    }

    // Favourites are kept once and as typed, but never with a password: the settings file is plain text.
    void favouritesAreKeptOnceAsTyped()
    {
        {
            NetworkBrowserWidget page(nullptr);
            page.findChild<QListWidget *>()->clear();
            for (const char *typed : {"  \\\\nas\\media  ", "\\\\nas\\media", "smb://kim:s3cret@nas/music", ""}) {
                page.findChild<QLineEdit *>(QStringLiteral("smbPathEdit"))->setText(QString::fromUtf8(typed));
                buttonWithText(page, QStringLiteral("즐겨찾기 추가"))->click();
            }
        }
        NetworkBrowserWidget reopened(nullptr);
        auto *list = reopened.findChild<QListWidget *>();
        QStringList kept;
        for (int row = 0; row < list->count(); ++row)
            kept << list->item(row)->text();
        QCOMPARE(kept, (QStringList{"\\\\nas\\media", "smb://kim@nas/music"}));
        QVERIFY(!readTestFile(playerSettings().fileName()).contains("s3cret"));

        list->setCurrentRow(0);
        buttonWithText(reopened, QStringLiteral("즐겨찾기 제거"))->click();
        QCOMPARE(NetworkBrowserWidget(nullptr).findChild<QListWidget *>()->count(), 1);
    }

    // What "gio" does decides whether the share's file is opened or the reason is shown. The
    // address's password goes to gio's input only: not its command line, not the status line.
    void smbThroughGvfs_data()
    {
        QTest::addColumn<QByteArray>("gio"); // empty: none on PATH
        QTest::addColumn<QString>("expected"); // the opened path, or a word of the status
        QTest::newRow("no gio") << QByteArray() << "gio";
        QTest::newRow("mount refused")
            << QByteArray("echo 'gio: smb://nas/media/: Failed to mount Windows share: Connection refused' >&2; exit 2")
            << "Connection refused";
        QTest::newRow("mounted without FUSE") << QByteArray("exit 0") << "gvfs-fuse";
        QTest::newRow("mounted")
            << QByteArray("[ \"$1 $2\" = 'mount smb://kim@nas/my%20media' ] || exit 3\n"
                          "printf 'Password: '; read answer; [ \"$answer\" = s3cret ] || exit 4\n"
                          "/bin/mkdir -p \"$XDG_RUNTIME_DIR/gvfs/smb-share:server=nas,share=my media,user=kim/sub\"")
            << "gvfs/smb-share:server=nas,share=my media,user=kim/sub/film 1.mkv";
    }
    void smbThroughGvfs()
    {
        QFETCH(QByteArray, gio);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        if (!gio.isEmpty())
            writeTestFile(bin.filePath(QStringLiteral("gio")), "#!/bin/sh\n" + gio, -1, true);
        qputenv("PATH", bin.path().toUtf8());
        QDir(runtime_.filePath(QStringLiteral("gvfs"))).removeRecursively();

        NetworkBrowserWidget page(nullptr);
        QSignalSpy opened(&page, &NetworkBrowserWidget::openFileRequested);
        page.findChild<QLineEdit *>(QStringLiteral("smbPathEdit"))->setText(QStringLiteral("\\\\kim:s3cret@nas\\my media\\sub\\film 1.mkv"));
        buttonWithText(page, QStringLiteral("열기"))->click();
        QVERIFY(!page.smbStatusText().contains(QStringLiteral("s3cret")));
        if (expected.startsWith(QLatin1String("gvfs/"))) {
            QVERIFY(opened.wait(5000));
            QCOMPARE(opened.first().first().toString(), runtime_.filePath(expected));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(page.smbStatusText().startsWith(QStringLiteral("네트워크 공유를 열 수 없습니다: ")), 5000);
        QVERIFY2(page.smbStatusText().contains(expected), qPrintable(page.smbStatusText()));
        QVERIFY(opened.isEmpty());
    }

    void interfacesWorthScanning()
    {
        const auto running = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
        QVERIFY(CastDiscovery::isLocalNetworkInterface(QStringLiteral("wlan0"), running));
        QVERIFY(!CastDiscovery::isLocalNetworkInterface(QStringLiteral("wlan0"), {}));
        QVERIFY(!CastDiscovery::isLocalNetworkInterface(QStringLiteral("lo"), running | QNetworkInterface::IsLoopBack));
        // Container bridges and VPN tunnels lead elsewhere.
        for (const char *name : {"docker0", "br-5f2c", "veth12ab", "tun0"})
            QVERIFY2(!CastDiscovery::isLocalNetworkInterface(QLatin1String(name), running), name);
    }

    // Only a device description is taken: not a web page naming something, not an answer too
    // big or too late.
    void discoveryTakesOnlyDevices_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("device"); // index into answers; -1: none
        QTest::newRow("page first, then device") << QStringList{"html", "refused", "device"} << 2;
        QTest::newRow("no device") << QStringList{"html", "array", "huge", "slow", "endless", "refused"} << -1;
    }
    void discoveryTakesOnlyDevices()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, device);
        const QHash<QString, FakeHttpServer::Response> kinds{
            {"device", FakeHttpServer::json(QJsonObject{{"name", "거실 TV"}, {"cast_build_revision", "1.56"}})},
            {"html", FakeHttpServer::text("<html><title>name</title>cast_build_revision</html>", 200, "text/html")},
            {"array", FakeHttpServer::json(QJsonArray{QJsonObject{{"name", "x"}}})},
            {"huge", FakeHttpServer::json("{\"name\":\"" + QByteArray(100 * 1024, 'a') + "\"}")},
            {"slow", [] { auto r = FakeHttpServer::json(QJsonObject{{"name", "late"}}); r.delayMs = 2000; return r; }()},
        };
        std::vector<std::unique_ptr<FakeHttpServer>> servers;
        QStringList hosts;
        // A body that never ends, fed faster than the reply timeout: only the cap on what has
        // arrived stops the scan from waiting for it.
        QTcpServer endless;
        QTimer feed;
        connect(&endless, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = endless.nextPendingConnection();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"name\":\"");
            connect(&feed, &QTimer::timeout, socket, [socket] { socket->write(QByteArray(16 * 1024, 'a')); });
        });
        feed.start(20);
        for (const QString &answer : answers) {
            if (answer == QLatin1String("refused")) {
                hosts << QStringLiteral("127.0.0.2:9"); // nothing listens there
                continue;
            }
            if (answer == QLatin1String("endless")) {
                QVERIFY(endless.listen(QHostAddress::LocalHost));
                hosts << QStringLiteral("127.0.0.1:%1").arg(endless.serverPort());
                continue;
            }
            servers.push_back(std::make_unique<FakeHttpServer>());
            QVERIFY(servers.back()->listen());
            servers.back()->route("GET", "/setup/eureka_info", kinds.value(answer));
            hosts << QStringLiteral("127.0.0.1:%1").arg(servers.back()->port());
        }
        qputenv("VELMORAN_CAST_DISCOVERY_HOSTS", hosts.join(QLatin1Char(',')).toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("VELMORAN_CAST_DISCOVERY_HOSTS"); });

        NetworkBrowserWidget page(nullptr);
        auto *address = page.findChild<QLineEdit *>(QStringLiteral("castIpEdit"));
        address->clear();
        buttonWithText(page, QStringLiteral("크롬캐스트 자동 검색"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(page.castStatusText().startsWith(QStringLiteral("크롬캐스트 발견:"))
                                     || page.castStatusText().contains(QStringLiteral("기기가 없습니다")), 5000);
        QCOMPARE(address->text(), device < 0 ? QString() : hosts.at(device));
        for (const auto &server : servers)
            QCOMPARE(server->requests().size(), 1);
    }

    // Only the secret address answers; ranges as a seeking device asks for them.
    void streamServerRanges_data()
    {
        QTest::addColumn<QString>("path"); // "secret": the server's own
        QTest::addColumn<QByteArray>("range"); // empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("whole") << "secret" << QByteArray() << 200 << QByteArray("abcdefghij");
        QTest::newRow("middle") << "secret" << QByteArray("bytes=1-3") << 206 << QByteArray("bcd");
        QTest::newRow("last two") << "secret" << QByteArray("bytes=-2") << 206 << QByteArray("ij");
        QTest::newRow("open end") << "secret" << QByteArray("bytes=8-") << 206 << QByteArray("ij");
        QTest::newRow("past the end") << "secret" << QByteArray("bytes=10-") << 416 << QByteArray();
        QTest::newRow("the plain stream path") << "/stream" << QByteArray() << 404 << QByteArray();
        QTest::newRow("other path") << "/etc/passwd" << QByteArray() << 404 << QByteArray();
    }
    void streamServerRanges()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, range);
        QTemporaryDir dir;
        MediaStreamServer server;
        QVERIFY(server.serve(writeTestFile(dir.filePath("a.mp3"), "abcdefghij"), QHostAddress::LocalHost));
        QUrl url(server.streamUrl());
        if (path != u"secret")
            url.setPath(path);
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = network.get(request);
        QTRY_VERIFY(reply->isFinished());
        QTEST(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), "status");
        QTEST(reply->readAll(), "body");
        delete reply;
    }

    // A cast plays, a second one stops it on the device before it starts, and the film's end
    // ends the second.
    void castsFollowOneAnother()
    {
        QVERIFY2(deviceRunning(), "the cast device did not start (node, npm install of castv2, openssl)");
        NetworkBrowserWidget page(engine_.core.get());
        cast(page, QStringLiteral("film.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(page.castStatusText().contains(QStringLiteral("재생 중입니다")), 20000);
        // The device took the whole file from the player, by an address nobody could guess, and
        // the player answered its ping on the heartbeat channel.
        const QJsonObject fetched = events("fetched").value(0);
        QCOMPARE(fetched["sha256"].toString().toLatin1(), QCryptographicHash::hash(film_, QCryptographicHash::Sha256).toHex());
        QVERIFY(!events("message", "PONG").isEmpty());
        QUrl stream(fetched["url"].toString());
        QCOMPARE(stream.host(), QStringLiteral("127.0.0.1")); // the connection's own address toward the device
        QVERIFY2(stream.path().size() > 30, qPrintable(stream.path()));
        stream.setHost(QStringLiteral("127.0.0.2"));
        QCOMPARE(statusOf(stream.toString()), 0); // served on that interface only

        cast(page, QStringLiteral("film.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(events("fetched").size() == 2 && page.castStatusText().contains(QStringLiteral("재생 중")), 20000);
        const auto at = [this](const QString &type, int nth) { return events_.indexOf(events("message", type).value(nth)); };
        QVERIFY(at("STOP", 0) >= 0 && at("LAUNCH", 1) > at("STOP", 0));
        QCOMPARE(statusOf(fetched["url"].toString()), 404); // the new cast has a server, and a secret, of its own
        device_.write("finish\n"); // the film is over on the device
        QTRY_COMPARE_WITH_TIMEOUT(page.castStatusText(), QStringLiteral("캐스팅이 끝났습니다."), 10000);
        QCOMPARE(statusOf(events("fetched").last()["url"].toString()), 0);
    }

    // A refused cast and a stopped one leave nothing served, and offer no address for a manual try.
    void refusedAndStoppedCastsServeNothing()
    {
        QVERIFY2(deviceRunning(), "the cast device did not start (node, npm install of castv2, openssl)");
        NetworkBrowserWidget page(engine_.core.get());
        cast(page, QStringLiteral("film.mkv"));
        QTRY_VERIFY_WITH_TIMEOUT(page.castStatusText().startsWith(QStringLiteral("Cast 프로토콜 전송 실패")), 20000);
        QVERIFY(!page.castStatusText().contains(QStringLiteral("http://")));
        QCOMPARE(statusOf(events("message", "LOAD").last()["url"].toString()), 0);

        events_.clear();
        cast(page, QStringLiteral("film.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(page.castStatusText().contains(QStringLiteral("재생 중입니다")), 20000);
        buttonWithText(page, QStringLiteral("캐스팅 중지"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(page.castStatusText(), QStringLiteral("캐스팅을 중지했습니다."), 10000);
        QTRY_COMPARE(events("message", "STOP").size(), 2); // the media and the receiver
        QCOMPARE(statusOf(events("fetched").last()["url"].toString()), 0);
    }
};

QTEST_MAIN(NetworkBrowserTest)
#include "tst_network_browser.moc"
