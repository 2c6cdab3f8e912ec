// The network page: UNC paths and favourites, smb:// addresses (and their passwords) opened
// through a GVfs mount, cast-device discovery against fake devices, and the stream server.
// Casting itself is tried against an independent device in tests/online/tst_cast_device.
#include "FakeHttpServer.h"
#include "TestFiles.h"
#include "app/AppIdentity.h"
#include "online/MediaStreamServer.h"
#include "settings/CastDiscovery.h"
#include "settings/NetworkBrowserWidget.h"

#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

class NetworkBrowserTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir runtime_;
    QByteArray path_ = qgetenv("PATH");

private slots:
    void initTestCase()
    {
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }
    void cleanup() { qputenv("PATH", path_); }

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

    void favouritesAreKeptOnceAsTyped()
    {
        {
            NetworkBrowserWidget page(nullptr);
            page.findChild<QListWidget *>()->clear();
            for (const char *typed : {"  \\\\nas\\media  ", "\\\\nas\\media", "smb://nas/music", ""}) {
                page.findChild<QLineEdit *>(QStringLiteral("smbPathEdit"))->setText(QString::fromUtf8(typed));
                buttonWithText(page, QStringLiteral("즐겨찾기 추가"))->click();
            }
        }
        NetworkBrowserWidget reopened(nullptr);
        auto *list = reopened.findChild<QListWidget *>();
        QStringList kept;
        for (int row = 0; row < list->count(); ++row)
            kept << list->item(row)->text();
        QCOMPARE(kept, (QStringList{"\\\\nas\\media", "smb://nas/music"}));

        list->setCurrentRow(0);
        buttonWithText(reopened, QStringLiteral("즐겨찾기 제거"))->click();
        QCOMPARE(NetworkBrowserWidget(nullptr).findChild<QListWidget *>()->count(), 1);
    }

    // What "gio" does decides whether the share's file is opened or the reason is shown.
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
            << QByteArray("[ \"$1 $2\" = 'mount smb://nas/my%20media' ] || exit 3\n"
                          "/bin/mkdir -p \"$XDG_RUNTIME_DIR/gvfs/smb-share:server=nas,share=my media/sub\"")
            << "gvfs/smb-share:server=nas,share=my media/sub/film 1.mkv";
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
        page.findChild<QLineEdit *>(QStringLiteral("smbPathEdit"))->setText(QStringLiteral("\\\\nas\\my media\\sub\\film 1.mkv"));
        buttonWithText(page, QStringLiteral("열기"))->click();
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

    // A password in an smb:// address reaches the mount on gio's input, and nothing else: not
    // the command line, not the status line, not the favourites in the settings file.
    void smbPasswordIsNeverShownOrStored()
    {
        QTemporaryDir bin;
        const QString seen = bin.filePath(QStringLiteral("seen"));
        writeTestFile(bin.filePath(QStringLiteral("gio")),
                      "#!/bin/sh\necho \"$*\" > '" + seen.toUtf8() + "'\nprintf 'Password: '\nread answer\n"
                      "[ \"$answer\" = 's3cret' ] || exit 2\n"
                      "/bin/mkdir -p \"$XDG_RUNTIME_DIR/gvfs/smb-share:server=nas,share=media,user=kim\"\n",
                      -1, true);
        qputenv("PATH", bin.path().toUtf8());
        QDir(runtime_.filePath(QStringLiteral("gvfs"))).removeRecursively();
        {
            NetworkBrowserWidget page(nullptr);
            page.findChild<QListWidget *>()->clear();
            QSignalSpy opened(&page, &NetworkBrowserWidget::openFileRequested);
            auto *path = page.findChild<QLineEdit *>(QStringLiteral("smbPathEdit"));
            path->setText(QStringLiteral("smb://kim:s3cret@nas/media/film.mkv"));
            buttonWithText(page, QStringLiteral("즐겨찾기 추가"))->click();
            buttonWithText(page, QStringLiteral("열기"))->click();
            QVERIFY(opened.wait(5000));
            QCOMPARE(opened.first().first().toString(),
                     runtime_.filePath(QStringLiteral("gvfs/smb-share:server=nas,share=media,user=kim/film.mkv")));
            QCOMPARE(page.smbStatusText(), QStringLiteral("열기 요청: smb://kim@nas/media/film.mkv"));
            QVERIFY(!path->text().contains(QStringLiteral("s3cret")));
            QCOMPARE(readTestFile(seen), QByteArray("mount smb://kim@nas/media\n"));
        }
        NetworkBrowserWidget reopened(nullptr);
        QCOMPARE(reopened.findChild<QListWidget *>()->item(0)->text(), QStringLiteral("smb://kim@nas/media/film.mkv"));
        QSettings store(QLatin1StringView(AppIdentity::kOrganisation), QLatin1StringView(AppIdentity::kSettingsApplication));
        QVERIFY(!readTestFile(store.fileName()).contains("s3cret"));
    }
};

QTEST_MAIN(NetworkBrowserTest)
#include "tst_network_browser.moc"
