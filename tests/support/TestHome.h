#pragma once

#include "core/app/DataModule.h"
#include "core/base/Notifier.h"
#include "core/app/Session.h"

#include <QTemporaryDir>
#include <memory>

// A fresh installation home in a temporary folder. With a month it also holds
// a database made by the real creation and upgrade code (schema current),
// connected, with the notifier's messages cleared. In server mode the
// database is reached through the test server (QUIRAL_TEST_SERVER, password
// in QUIRAL_TEST_SERVER_PASSWORD) as the settings file says.
struct TestHome {
    enum class Database { None, Current };
    enum class Mode { Embedded, Server };

    explicit TestHome(Database database = Database::Current, const QString &month = QStringLiteral("202401"),
                      Mode mode = Mode::Embedded);
    ~TestHome();

    QString path() const { return dir.path(); }
    db::Connection &db() { return dm->connection(); }
    // Sets [IB] keys in Quiral.INI.
    void setIni(const QString &key, const QString &value);
    // Shape of the database: one sorted line per column, index and key.
    QStringList schemaShape();

    QTemporaryDir dir;
    base::RecordingNotifier notifier;
    app::Session session;
    std::unique_ptr<app::DmPrincipal> dm;

private:
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

// The test server's host, or empty when tests run on the embedded engine only.
QString testServerHost();
