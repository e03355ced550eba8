// The window's files: the title that names the file and marks unsaved edits, the question
// before edits are lost, the recent files, dropped files, and the folders remembered.
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/cp1251.h"
#include "settings/ini_file.h"
#include "settings/testing/temp_folder.h"
#include "shell/remembering_dialogs.h"
#include "shell/settings_files.h"
#include "shell/window_memory.h"
#include "window_fixture.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class WindowFiles : public WindowTest {
protected:
    // The title as the window system shows it, "*" in place of Qt's mark.
    QString ShownTitle() {
        QApplication::processEvents();
        return Window().windowHandle()->title();
    }

    // The GID's edit box, shown beside its row.
    QLineEdit& Gid() {
        Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
        QApplication::processEvents();
        return static_cast<QLineEdit&>(WidgetOf(Entry("LOC_GID")));
    }

    // Typed as the user types, then the window's events handled.
    static void Type(QLineEdit& edit, const QString& keys) {
        edit.setFocus();
        edit.end(false);
        QTest::keyClicks(&edit, keys);
        QApplication::processEvents();
    }
    static void Backspace(QLineEdit& edit, int count) {
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(&edit, Qt::Key_Backspace);
        }
        QApplication::processEvents();
    }

    // A drag of the files entering the widget, then their drop, as the window system delivers
    // them (a drop goes where the drag was taken); whether the drop was taken.
    static bool Drop(QWidget& onto, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&onto, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&onto, &drop);
        const bool taken = enter.isAccepted() && drop.isAccepted();
        QApplication::processEvents();
        return taken;
    }
    static QList<QUrl> FileUrl(const fs::path& path) {
        return {QUrl::fromLocalFile(QString::fromStdString(path.string()))};
    }

    fs::path WriteIni(const std::string& name, const std::string& gid) {
        const fs::path path = m_folder / name;
        WriteBytes(path, "[LOC_SETUP]\r\nLOC_GID=" + gid + "\r\n");
        return path;
    }

    void LoadIniByMenu(const fs::path& path) {
        Dialogs().Answer(path);
        Window().CommandAction(kLoadIniCommand).trigger();
    }

    QStringList RecentTexts() {
        QStringList texts;
        for (const QAction* action : Window().RecentFilesMenu().actions()) {
            texts.append(action->text());
        }
        return texts;
    }

    // The menu's text for a file in the test's folder (paths under the home folder read "~").
    QString MenuText(int number, const fs::path& path) {
        QString text = QString::fromStdString(path.string());
        const QString home = QDir::homePath();
        if (home.size() > 1 && text.startsWith(home + QLatin1Char('/'))) {
            text = QLatin1Char('~') + text.mid(home.size());
        }
        return QStringLiteral("&%1 %2").arg(number).arg(text);
    }

    TempFolder m_folder;
};

TEST_F(WindowFiles, TheTitleNamesTheFileAndMarksAnEditUntilItIsUndone) {
    EXPECT_EQ(ShownTitle(), "Quillon");
    EXPECT_FALSE(Window().isWindowModified());

    // Typed before any file: marked, with no name to show.
    Type(Gid(), "7");
    EXPECT_EQ(ShownTitle(), "Quillon*");
    Backspace(Gid(), 1);
    EXPECT_EQ(ShownTitle(), "Quillon");

    LoadIniByMenu(WriteIni("site.ini", "0x0102"));
    EXPECT_EQ(ShownTitle(), "site.ini \u2014 Quillon");
    EXPECT_EQ(Gid().text(), "0x0102");

    Type(Gid(), "3");
    EXPECT_TRUE(Window().isWindowModified());
    EXPECT_EQ(ShownTitle(), "site.ini* \u2014 Quillon");
    // Typed and undone is no change.
    Backspace(Gid(), 1);
    EXPECT_FALSE(Window().isWindowModified());
    EXPECT_EQ(ShownTitle(), "site.ini \u2014 Quillon");
    EXPECT_TRUE(Dialogs().Messages().empty());
}

// Every way of replacing the tree's values asks first: the menu's Load Ini-file, Load Setup,
// a recent file and a dropped one.
TEST_F(WindowFiles, LoadingOverUnsavedEditsAsksAndCancelKeepsThem) {
    const fs::path site = WriteIni("site.ini", "0x0102");
    int setupLoads = 0;
    Window().SetLoadSetupCommand([&](KeyMap& keys, UserDialogs&, const std::optional<fs::path>&) {
        ++setupLoads;
        keys.Get("LOC_GID").SetText("0x0999");
        return std::optional<fs::path>(m_folder / "unit.s19");
    });
    LoadIniByMenu(site);
    Type(Gid(), "5");

    struct Way {
        const char* name;
        std::function<void()> load;
    };
    const Way ways[] = {
        {"Load Ini-file", [&] { Window().CommandAction(kLoadIniCommand).trigger(); }},
        {"Load Setup", [&] { Window().CommandAction(kLoadSetupCommand).trigger(); }},
        {"recent file", [&] { Window().RecentFilesMenu().actions().front()->trigger(); }},
        {"dropped file", [&] { EXPECT_TRUE(Drop(Gid(), FileUrl(site))); }},
    };
    for (const Way& way : ways) {
        const size_t asked = Dialogs().Questions().size();
        Dialogs().AnswerSaveChanges(SaveAnswer::kCancel);
        way.load();
        EXPECT_EQ(Strings(Dialogs().Questions().begin() + static_cast<long>(asked),
                          Dialogs().Questions().end()),
                  Strings{"changes"})
            << way.name;
        EXPECT_EQ(Gid().text(), "0x01025") << way.name;
        EXPECT_TRUE(Window().isWindowModified()) << way.name;
    }
    EXPECT_EQ(setupLoads, 0);

    // Discard goes on and loads.
    Dialogs().AnswerSaveChanges(SaveAnswer::kDiscard);
    Dialogs().Answer(site);
    Window().CommandAction(kLoadIniCommand).trigger();
    EXPECT_EQ(Gid().text(), "0x0102");
    EXPECT_FALSE(Window().isWindowModified());
    EXPECT_TRUE(Dialogs().Messages().empty());
}

TEST_F(WindowFiles, SaveInTheQuestionSavesTheEditsFirstAndItsCancelledDialogKeepsEverything) {
    const fs::path site = WriteIni("site.ini", "0x0102");
    const fs::path other = WriteIni("other.ini", "0x0200");
    LoadIniByMenu(site);
    Type(Gid(), "5");

    // Save, then the save dialog cancelled: nothing is saved, nothing loaded.
    Dialogs().AnswerSaveChanges(SaveAnswer::kSave);
    Dialogs().Answer(std::nullopt);
    Window().CommandAction(kLoadIniCommand).trigger();
    EXPECT_EQ(Dialogs().Questions(), (Strings{"open", "changes", "save"}));
    // The save dialog proposed the file the values came from.
    EXPECT_EQ(Dialogs().LastInitialPath(), site);
    EXPECT_EQ(Gid().text(), "0x01025");
    EXPECT_EQ(ReadBytes(site), "[LOC_SETUP]\r\nLOC_GID=0x0102\r\n");

    // Save, then the file chosen: saved, then the other file loaded.
    Dialogs().AnswerSaveChanges(SaveAnswer::kSave);
    Dialogs().Answer(site);
    Dialogs().Answer(other);
    Window().CommandAction(kLoadIniCommand).trigger();
    EXPECT_NE(ReadBytes(site).find("\r\nLOC_GID=0x01025\r\n"), std::string::npos);
    EXPECT_EQ(Gid().text(), "0x0200");
    EXPECT_EQ(ShownTitle(), "other.ini \u2014 Quillon");
}

TEST_F(WindowFiles, ClosingWithUnsavedEditsAsksAndCancelKeepsTheWindow) {
    Type(Gid(), "1");
    Dialogs().AnswerSaveChanges(SaveAnswer::kCancel);
    EXPECT_FALSE(Window().close());
    EXPECT_TRUE(Window().isVisible());

    // Save with its dialog cancelled keeps it too.
    Dialogs().AnswerSaveChanges(SaveAnswer::kSave);
    Dialogs().Answer(std::nullopt);
    EXPECT_FALSE(Window().close());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Dialogs().LastInitialPath(), fs::current_path() / "settings.ini");

    Dialogs().AnswerSaveChanges(SaveAnswer::kSave);
    Dialogs().Answer(m_folder / "kept.ini");
    EXPECT_TRUE(Window().close());
    EXPECT_FALSE(Window().isVisible());
    EXPECT_NE(ReadBytes(m_folder / "kept.ini").find("\r\nLOC_GID=1\r\n"), std::string::npos);
    EXPECT_EQ(Dialogs().Questions(), (Strings{"changes", "changes", "save", "changes", "save"}));
}

TEST_F(WindowFiles, ASaveSaysWhereInTheStatusLineAndIsNoLongerAnEdit) {
    Type(Gid(), "0x0102");
    Dialogs().Answer(m_folder / "saved.ini");
    Window().CommandAction(kSaveIniCommand).trigger();
    EXPECT_EQ(Window().statusBar()->currentMessage().toStdString(),
              "Настройки сохранены в файл " + (m_folder / "saved.ini").string());
    EXPECT_EQ(ShownTitle(), "saved.ini \u2014 Quillon");

    // Saving again proposes that file; a failure says so and keeps the mark.
    Type(Gid(), "3");
    Dialogs().Answer(m_folder / "missing" / "saved.ini");
    Window().CommandAction(kSaveIniCommand).trigger();
    EXPECT_EQ(Dialogs().LastInitialPath(), m_folder / "saved.ini");
    EXPECT_EQ(Dialogs().Messages(), Strings{"Не удалось сохранить настройки."});
    EXPECT_EQ(ShownTitle(), "saved.ini* \u2014 Quillon");
}

// The values of a setup file are in no INI file yet: the title names the setup file and keeps
// the mark, and Save Ini-file proposes an INI file of its name beside it.
TEST_F(WindowFiles, AfterLoadSetupTheTitleNamesTheSetupFileAndSaveProposesAnIniBesideIt) {
    Window().SetLoadSetupCommand([&](KeyMap& keys, UserDialogs&, const std::optional<fs::path>&) {
        keys.Get("LOC_GID").SetText("0x0999");
        return std::optional<fs::path>(m_folder / "unit.s19");
    });
    Window().CommandAction(kLoadSetupCommand).trigger();
    EXPECT_EQ(ShownTitle(), "unit.s19* \u2014 Quillon");
    Dialogs().Answer(std::nullopt);
    Window().CommandAction(kSaveIniCommand).trigger();
    EXPECT_EQ(Dialogs().LastInitialPath(), m_folder / "unit.ini");
}

TEST_F(WindowFiles, TheRecentFilesListTheNewestFirstOnceEachAndAtMostEight) {
    EXPECT_FALSE(Window().RecentFilesMenu().isEnabled());
    std::vector<fs::path> files;
    for (int i = 0; i < 10; ++i) {
        files.push_back(WriteIni("site" + std::to_string(i) + ".ini", std::to_string(i)));
        LoadIniByMenu(files.back());
    }
    LoadIniByMenu(files[5]);
    QStringList expected{MenuText(1, files[5])};
    for (int i = 9, number = 2; number <= 8; --i) {
        if (i != 5) {
            expected.append(MenuText(number++, files[static_cast<size_t>(i)]));
        }
    }
    EXPECT_EQ(RecentTexts(), expected);
    EXPECT_TRUE(Window().RecentFilesMenu().isEnabled());

    // A recent file loads as if chosen in the menu.
    Window().RecentFilesMenu().actions().at(1)->trigger();
    EXPECT_EQ(Gid().text(), "9");
    EXPECT_EQ(ShownTitle(), "site9.ini \u2014 Quillon");
    EXPECT_EQ(RecentTexts().front(), MenuText(1, files[9]));

    // Setup files written and loaded join the list.
    Window().SetLoadSetupCommand(
        [&](KeyMap&, UserDialogs&, const std::optional<fs::path>& file) { return file; });
    const fs::path setup = m_folder / "unit.s19";
    WriteBytes(setup, "");
    EXPECT_TRUE(Drop(*Tree().viewport(), FileUrl(setup)));
    EXPECT_EQ(RecentTexts().front(), MenuText(1, setup));
    EXPECT_EQ(ShownTitle(), "unit.s19 \u2014 Quillon");
}

TEST_F(WindowFiles, ADropOfOneIniOrSetupFileIsTakenAndAnythingElseLeftToTheWidget) {
    const auto data = [](const QStringList& names) {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& name : names) {
            urls.append(name.startsWith(QLatin1String("http")) ? QUrl(name)
                                                               : QUrl::fromLocalFile(name));
        }
        mime->setUrls(urls);
        return mime;
    };
    const SettingsFiles& files = Window().Files();
    // Setup files only once the window can load them.
    EXPECT_EQ(files.DroppedFile(*data({"/srv/unit.s19"})), std::nullopt);
    Window().SetLoadSetupCommand(
        [](KeyMap&, UserDialogs&, const std::optional<fs::path>& file) { return file; });
    struct Case {
        QStringList names;
        std::optional<RecentFile> taken;
    };
    const Case cases[] = {
        {{"/srv/site.ini"}, RecentFile{"/srv/site.ini", FileKind::kIni}},
        {{"/srv/SITE.INI"}, RecentFile{"/srv/SITE.INI", FileKind::kIni}},
        {{"/srv/unit.s19"}, RecentFile{"/srv/unit.s19", FileKind::kSetup}},
        {{"/srv/notes.txt"}, std::nullopt},
        {{"/srv/a.ini", "/srv/b.ini"}, std::nullopt},
        {{"http://example.org/site.ini"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.DroppedFile(*data(c.names)), c.taken) << c.names.join(' ').toStdString();
    }

    // Over an edit box the file is loaded, not its name typed in.
    const fs::path site = WriteIni("dropped.ini", "0x0321");
    auto mime = data({QString::fromStdString(site.string())});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Gid(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Gid(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents();
    EXPECT_EQ(Gid().text(), "0x0321");
    EXPECT_EQ(ShownTitle(), "dropped.ini \u2014 Quillon");
}

// A dialog that would open in the current folder opens in the folder last used for its kind;
// a proposal elsewhere (the file worked on) is kept.
TEST(RememberingDialogs, ProposeTheFolderLastUsedForTheKindOfFile) {
    TempFolder folder;
    fs::create_directory(folder / "sites");
    WindowMemory memory(QString::fromStdString((folder / "quillon.conf").string()));
    ScriptedDialogs script;
    RememberingDialogs dialogs(script, &memory);
    const fs::path here = fs::current_path();

    script.Answer(folder / "sites" / "a.ini");
    dialogs.AskOpenPath({here / "", {}, FileKind::kIni});
    EXPECT_EQ(script.LastInitialPath(), here / "");
    EXPECT_EQ(memory.LastFolder(FileKind::kIni), folder / "sites");

    dialogs.AskSavePath({here / "settings.ini", {}, FileKind::kIni});
    EXPECT_EQ(script.LastInitialPath(), folder / "sites" / "settings.ini");
    dialogs.AskSavePath({folder / "work.ini", {}, FileKind::kIni});
    EXPECT_EQ(script.LastInitialPath(), folder / "work.ini");
    // Other kinds keep their own folders, and "any" none.
    dialogs.AskSavePath({here / "loc_.s19", {}, FileKind::kSetup});
    EXPECT_EQ(script.LastInitialPath(), here / "loc_.s19");
    script.Answer(folder / "x.bin");
    dialogs.AskOpenPath({{}, {}, FileKind::kAny});
    EXPECT_EQ(memory.LastFolder(FileKind::kAny), fs::path());

    // A folder since removed is forgotten.
    fs::remove(folder / "sites");
    EXPECT_EQ(memory.LastFolder(FileKind::kIni), fs::path());
}

}  // namespace
}  // namespace quillon::testing
