/*
 * Calls enterMenuFolder() with a temporary home and checks the folder, its permissions and the
 * process's current directory afterwards. The function answers std::nullopt on success and a
 * message for the user on failure. As it moves the whole process, init() notes the starting
 * directory and cleanup() goes back to it, so the tests do not depend on their order.
 */
#include "app/gui/MenuFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

// Started from the menu, the program works in ~/K5T: made for the owner alone when missing, used
// as it is when present.
class MenuFolderTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_startDir = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startDir); }

    void missingFolderIsMadeForTheOwnerAlone()
    {
        QTemporaryDir home;
        QCOMPARE(enterMenuFolder(home.path()), std::nullopt);
        const QFileInfo folder(QDir(home.path()).filePath(QStringLiteral("K5T")));
        QVERIFY(folder.isDir());
        // Both sides are resolved to canonical paths, because the temporary home may be reached
        // through a symbolic link while the current directory is reported without it.
        QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(), folder.canonicalFilePath());
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(!(folder.permissions() & others));
        QVERIFY(
            folder.permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void existingFolderIsUsedAsItIs()
    {
        QTemporaryDir home;
        const QString path = QDir(home.path()).filePath(QStringLiteral("K5T"));
        QVERIFY(QDir().mkdir(path));
        const QFile::Permissions before = QFileInfo(path).permissions();
        QFile card(QDir(path).filePath(QStringLiteral("ProgInfo_20.K5T")));
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.close();
        QCOMPARE(enterMenuFolder(home.path()), std::nullopt);
        // The relative name finds the card only if the process now works in the folder that was
        // there before, with its content kept.
        QVERIFY(QFileInfo::exists(QStringLiteral("ProgInfo_20.K5T")));
        QCOMPARE(QFileInfo(path).permissions(), before);
    }

    void folderThatCannotBeMadeIsReported()
    {
        QTemporaryDir home;
        QFile blocker(QDir(home.path()).filePath(QStringLiteral("K5T")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder would go
        blocker.close();
        const auto failure = enterMenuFolder(home.path());
        QVERIFY(failure.has_value());
        QVERIFY2(failure->startsWith(QStringLiteral("Не удалось создать папку ")),
                 qPrintable(*failure));
        // A failed call must leave the process where it was, not halfway into the home folder.
        QCOMPARE(QDir::currentPath(), m_startDir);
    }

private:
    QString m_startDir;
};

QTEST_GUILESS_MAIN(MenuFolderTest)
#include "tst_menu_folder.moc"
