// The Islands tab and the island editor sheet, driven through their widgets.

#include "settings_ui/SettingsViewFixture.h"

#include "settings_ui/BannerRow.h"
#include "settings_ui/ColorDot.h"
#include "settings_ui/ColorSwatch.h"
#include "settings_ui/ElidedLabel.h"
#include "settings_ui/IslandEditorSheet.h"
#include "settings_ui/IslandRow.h"
#include "settings_ui/IslandsTab.h"
#include "settings_ui/Look.h"
#include "client/FailureMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace tidewick::test {

namespace {

// Works the island list and its editor sheet through clicks and keys, then compares the store with
// what the rows show. SetUp() opens the view on this tab before each test, so islands configured
// in a test have to appear in a view that is already open. An edit goes from the sheet to the
// store and from there to the row behind it, and changes made directly on the store take the
// second half of that path. Where delays matter, tests move the scheduler or the clock by hand and
// use waitFor() for work that ends on its own, such as a round of queries.
class IslandsTabTest : public SettingsViewFixture
{
public:
    // The base set-up has to run first, since showView() builds on what the fixture prepares.
    void SetUp() override
    {
        SettingsViewFixture::SetUp();
        showView();
        m_view->setSelectedTab(SettingsTab::islands);
    }

    // Looks the row up anew on each call, because an index means a different island after a
    // removal. value() gives null for an index past the end, where at() would assert.
    IslandRow* row(int index) const { return m_view->islandsTab()->rows().value(index); }

    // Rows repeat the same object names, so the search has to start from one row to find that
    // row's control.
    template <typename T>
    T* inRow(int index, const QString& name) const
    {
        return widget<T>(name, row(index));
    }

    // Needs an open sheet: editorSheet() is null once editing has ended.
    template <typename T>
    T* inSheet(const QString& name) const
    {
        return widget<T>(name, m_view->editorSheet());
    }

    // A swatch is named after the raw value of its accent, so this name has to change together
    // with the one given in the sheet.
    ColorSwatch* swatch(AppAccentColor accent) const
    {
        return inSheet<ColorSwatch>(QStringLiteral("swatch-") + rawValue(accent));
    }

    // Gives back every ringed accent instead of the first one, so that comparing with a list of
    // one also shows that no second swatch kept its ring.
    QList<AppAccentColor> ringedSwatches() const
    {
        QList<AppAccentColor> ringed;
        for (const ColorSwatch* s : m_view->editorSheet()->findChildren<ColorSwatch*>()) {
            if (s->isSelected())
                ringed << s->accent();
        }
        return ringed;
    }
};

TEST_F(IslandsTabTest, ConnectButtonTitleAndPagesFollowTheIslandList)
{
    QAbstractButton* connect = button(QStringLiteral("connectButton"));
    EXPECT_EQ(shownText(connect), QStringLiteral("Connect & Import Projects"));

    // Added elsewhere and disabled: it is still an island.
    MonitoredApp app = configureIsland(shopProject, QStringLiteral("Shop"));
    // This is a copy of the island; the change reaches the store only through updateApp().
    app.isEnabled = false;
    m_settings.updateApp(app);
    EXPECT_EQ(shownText(connect), QStringLiteral("Test & Sync Projects"));
    // The empty page depends on whether there are islands, not on whether one of them is enabled.
    EXPECT_FALSE(m_view->islandsTab()->showsEmptyState());
    ASSERT_EQ(m_view->islandsTab()->rows().size(), 1);
    EXPECT_FALSE(inRow<QCheckBox>(0, QStringLiteral("enabledSwitch"))->isChecked());

    QTest::mouseClick(inRow<QAbstractButton>(0, QStringLiteral("removeButton")), Qt::LeftButton);
    EXPECT_TRUE(m_settings.apps().isEmpty());
    EXPECT_TRUE(m_view->islandsTab()->showsEmptyState());
    EXPECT_EQ(shownText(connect), QStringLiteral("Connect & Import Projects"));
}

TEST_F(IslandsTabTest, ARemovedIslandCanBeBroughtBackFromTheBannerForAFewSeconds)
{
    const MonitoredApp shop = configureIsland(shopProject, QStringLiteral("Shop"));
    const MonitoredApp blog = configureIsland(blogProject, QStringLiteral("Blog"));
    BannerRow* banner = m_view->islandsTab()->banner();
    EXPECT_FALSE(banner->isVisible());
    // Finds the button at the moment of the click, because the rows move up after each removal.
    const auto removeRow = [this](int index) {
        QTest::mouseClick(inRow<QAbstractButton>(index, QStringLiteral("removeButton")), Qt::LeftButton);
    };

    removeRow(0);
    EXPECT_EQ(m_settings.apps(), QList({blog})) << "removed at once, without asking";
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(), QStringLiteral("Removed “Shop”"));
    ASSERT_TRUE(banner->actionButton()->isVisible());
    EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Undo"));
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    // Shop returns to index 0 instead of joining the end after Blog, and compares equal to the
    // copy taken before its removal.
    EXPECT_EQ(m_settings.apps(), QList({shop, blog})) << "back where it stood, the same island";
    EXPECT_FALSE(banner->isVisible());

    // The last island: the empty page shows, and the banner under it still offers the way back.
    removeRow(1);
    // Blog went first, from the bottom, so index 0 is still Shop. Its removal replaces the offer
    // for Blog, and the banner now names Shop.
    removeRow(0);
    EXPECT_TRUE(m_view->islandsTab()->showsEmptyState());
    EXPECT_EQ(banner->message(), QStringLiteral("Removed “Shop”"));
    // A tenth of a second before the end, the offer still has to work.
    m_scheduler.advanceBy(IslandsTab::undoSeconds - 0.1);
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    EXPECT_EQ(m_settings.apps(), QList({shop})) << "only the last removal comes back";

    // The offer ends with its time.
    removeRow(0);
    // The whole time passes and the offer closes. The island left the store when it was removed,
    // so the end of the offer changes nothing there.
    m_scheduler.advanceBy(IslandsTab::undoSeconds);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(m_settings.apps().isEmpty());
}

TEST_F(IslandsTabTest, ALongNameIsCutAndTheRowsButtonsStayInTheWindow)
{
    const QString longName = QStringLiteral("Marketing website - staging environment (EU west)");
    configureIsland(shopProject, longName);
    configureIsland(blogProject, QStringLiteral("Blog"));
    // Layouts are brought up to date by posted events. Until those have run, the new rows may not
    // have their final geometry.
    QApplication::processEvents();
    for (int index : {0, 1}) {
        for (const char* name : {"editButton", "removeButton"}) {
            QWidget* control = inRow<QWidget>(index, QString::fromLatin1(name));
            // The button's position is relative to its row, so it is mapped to the view before it
            // is compared with the view's rectangle.
            const QRect inView(control->mapTo(m_view.get(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(m_view->rect().contains(inView)) << name << " of row " << index;
        }
    }
    auto* label = inRow<QWidget>(0, QStringLiteral("nameLabel"));
    EXPECT_EQ(label->toolTip(), longName) << "the whole name is a hover away";
    // The label is narrower than its full text, which shows that the name really is cut and that
    // the buttons did not fit merely because it was short.
    EXPECT_LT(label->width(), label->fontMetrics().horizontalAdvance(longName));
}

TEST_F(IslandsTabTest, AddingTwiceOpensTheEditorOnEachNewIsland)
{
    QTest::mouseClick(button(QStringLiteral("addManuallyButton")), Qt::LeftButton);
    ASSERT_EQ(m_settings.apps().size(), 1);
    const MonitoredApp first = m_settings.apps().at(0);
    EXPECT_EQ(m_view->editingAppId(), first.id);
    ASSERT_NE(m_view->editorSheet(), nullptr);
    EXPECT_TRUE(m_view->editorSheet()->isVisible());
    // Blocks the window the sheet belongs to, not every window of the program.
    EXPECT_EQ(m_view->editorSheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(m_view->editorSheet()->size(), QSize(380, 320));
    EXPECT_EQ(inSheet<QLineEdit>(QStringLiteral("nameField"))->text(), QStringLiteral("New App"));
    QTest::mouseClick(inSheet<QAbstractButton>(QStringLiteral("doneButton")), Qt::LeftButton);
    EXPECT_EQ(m_view->editingAppId(), std::nullopt);
    // Once Done is clicked there is no sheet left, so the widgets looked up in it must not be used
    // again.
    EXPECT_EQ(m_view->editorSheet(), nullptr);

    QTest::mouseClick(button(QStringLiteral("addIslandButton")), Qt::LeftButton);
    ASSERT_EQ(m_settings.apps().size(), 2);
    const MonitoredApp second = m_settings.apps().at(1);
    EXPECT_EQ(m_view->editingAppId(), second.id);
    // Both islands are called New App, so only the id tells them apart; the editor has to be on
    // the second one.
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.name, QStringLiteral("New App"));
    EXPECT_EQ(second.projectId, QString());
    // The second island gets an accent and a landmark of its own, so that two untouched new
    // islands do not look the same.
    EXPECT_EQ(QList({first.accent, second.accent}), QList({AppAccentColor::coral, AppAccentColor::indigo}));
    EXPECT_EQ(
        QList({first.landmark, second.landmark}), QList({AppLandmarkStyle::bookshop, AppLandmarkStyle::observatory}));
    EXPECT_EQ(ringedSwatches(), QList({AppAccentColor::indigo}));
    EXPECT_EQ(inSheet<QComboBox>(QStringLiteral("landmarkPicker"))->currentText(), QStringLiteral("🔭 Observatory"));

    // Escape is a dismissal like any other: editing is over, the edits stay.
    QTest::keyClicks(inSheet<QLineEdit>(QStringLiteral("hostFilterField")), QStringLiteral("blog.example.com"));
    QTest::keyClick(inSheet<QLineEdit>(QStringLiteral("hostFilterField")), Qt::Key_Escape);
    EXPECT_EQ(m_view->editingAppId(), std::nullopt);
    // The filter was written as it was typed, so Escape has nothing to take back.
    EXPECT_EQ(m_settings.apps().at(1).hostFilter, QStringLiteral("blog.example.com"));
    EXPECT_EQ(inRow<ElidedLabel>(1, QStringLiteral("hostFilterLabel"))->text(), QStringLiteral("· blog.example.com"));
}

TEST_F(IslandsTabTest, EditorWritesEveryChangeThroughAndTheRowFollows)
{
    configureIsland(shopProject, QStringLiteral("Shop"));
    // An island with an empty project ID, added second so that row 0 can show at the end that its
    // neighbour was left alone.
    m_settings.addApp(QStringLiteral("Draft"), QString());
    m_settings.setApiKey(apiKey);
    QTest::mouseClick(inRow<QAbstractButton>(1, QStringLiteral("editButton")), Qt::LeftButton);
    ASSERT_EQ(m_view->editingAppId(), m_settings.apps().at(1).id);
    EXPECT_EQ(inRow<QLabel>(1, QStringLiteral("projectLabel"))->text(), QStringLiteral("No Project ID"));

    // Letter by letter: one write per keystroke.
    QSignalSpy writes(&m_settings, &SettingsStore::appsChanged);
    QTest::keyClicks(inSheet<QLineEdit>(QStringLiteral("projectIdField")), QStringLiteral("4242"));
    // Four characters, four signals. A write that came back into the field and was written once
    // more would raise the count. The spy is made after the set-up, so the islands added there are
    // not included.
    EXPECT_EQ(writes.count(), 4);
    EXPECT_EQ(m_settings.apps().at(1).projectId, QStringLiteral("4242"));
    EXPECT_EQ(inRow<QLabel>(1, QStringLiteral("projectLabel"))->text(), QStringLiteral("#4242"));

    // The current colour keeps its ring; another takes it at once, and the row's dot behind the sheet follows.
    const AppAccentColor current = m_settings.apps().at(1).accent;
    QTest::mouseClick(swatch(current), Qt::LeftButton);
    // A click on the ringed colour must not switch it off, as it would with a plain toggle.
    EXPECT_EQ(ringedSwatches(), QList({current}));
    QTest::mouseClick(swatch(AppAccentColor::rose), Qt::LeftButton);
    EXPECT_EQ(m_settings.apps().at(1).accent, AppAccentColor::rose);
    EXPECT_EQ(ringedSwatches(), QList({AppAccentColor::rose}));
    EXPECT_EQ(inRow<ColorDot>(1, QStringLiteral("accentDot"))->color(), color(AppAccentColor::rose));

    auto* picker = inSheet<QComboBox>(QStringLiteral("landmarkPicker"));
    EXPECT_EQ(picker->itemText(3), QStringLiteral("🕹\uFE0F Arcade"));
    picker->setCurrentIndex(3);
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the test
    // has to send it to stand for that choice.
    Q_EMIT picker->activated(3);
    EXPECT_EQ(m_settings.apps().at(1).landmark, AppLandmarkStyle::arcade);
    EXPECT_EQ(inRow<QLabel>(1, QStringLiteral("landmarkEmoji"))->text(), QStringLiteral("🕹\uFE0F"));

    // Blanks are a name; only an empty name is untitled.
    auto* name = inSheet<QLineEdit>(QStringLiteral("nameField"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("  "));
    EXPECT_EQ(inRow<ElidedLabel>(1, QStringLiteral("nameLabel"))->text(), QStringLiteral("  "));
    name->selectAll();
    // The whole text is selected, so one Backspace empties the field.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(m_settings.apps().at(1).name, QString());
    // The words for an untitled island exist only in the row; the store keeps the empty name.
    EXPECT_EQ(inRow<ElidedLabel>(1, QStringLiteral("nameLabel"))->text(), QStringLiteral("Untitled App"));

    EXPECT_EQ(m_settings.apps().at(0).name, QStringLiteral("Shop")) << "the other island was touched";

    // Return is Done, from any field.
    QTest::keyClick(name, Qt::Key_Return);
    // The focus is in the name field, not on the button, and Return still ends the editing.
    EXPECT_EQ(m_view->editingAppId(), std::nullopt);
    EXPECT_EQ(m_settings.apps().at(1).projectId, QStringLiteral("4242"));
}

TEST_F(IslandsTabTest, TypingANameRestartsPollingOnceTypingPauses)
{
    addProject(shopProject, "Shop");
    addProject(blogProject, "Blog");
    configureIsland(shopProject, QStringLiteral("Shop"));
    configureIsland(blogProject, QStringLiteral("Blog"));
    m_settings.setApiKey(apiKey);
    const std::size_t beforeFirstRound = m_sim.requestCount();
    settlePolling();
    // What one complete round costs is measured rather than written down, so the comparison at the
    // end holds however many requests a round takes.
    const std::size_t oneRound = m_sim.requestCount() - beforeFirstRound;
    // With no requests in a round, the comparisons below would hold even if polling never ran.
    ASSERT_GT(oneRound, 0u);
    const std::size_t settled = m_sim.requestCount();

    QTest::mouseClick(inRow<QAbstractButton>(0, QStringLiteral("editButton")), Qt::LeftButton);
    auto* name = inSheet<QLineEdit>(QStringLiteral("nameField"));
    name->selectAll();
    // Sixteen letters at a brisk typist's pace, each given the time to finish what it set off (a round of
    // queries to the local stand-in takes far less than the gap between keys): every one is written
    // through, none restarts polling yet.
    const QString typed = QStringLiteral("Harbor Shop 2026");
    ASSERT_EQ(typed.size(), 16);
    // Sixteen gaps of 0.15 seconds come to 2.4 seconds in all. What counts is the pause since the
    // last key, so the whole stretch has to pass without a restart.
    for (const QChar letter : typed) {
        QTest::keyClicks(name, QString(letter));
        m_scheduler.advanceBy(0.15);
        ASSERT_TRUE(waitFor([this] { return m_scheduler.pendingCount() >= 1; })) << "a round of queries never ended";
    }
    EXPECT_EQ(m_settings.apps().at(0).name, typed);
    // The name is already stored in full, yet not a single request has gone out since polling
    // settled.
    EXPECT_EQ(m_sim.requestCount(), settled);

    letEditsPause();
    EXPECT_TRUE(pollingRestarted());
    // One pending timer means that the round is over and only the next poll is waiting. Counting
    // before that would miss requests still to come.
    ASSERT_TRUE(waitFor([this] { return m_scheduler.pendingCount() == 1; }));
    // Sixteen writes have to end in one restart. One for each letter would cost up to sixteen
    // rounds.
    EXPECT_EQ(m_sim.requestCount() - settled, oneRound) << "more than one restart's worth of requests";
}

TEST_F(IslandsTabTest, EditorOnAMissingIslandIsEmpty)
{
    const MonitoredApp app = configureIsland(shopProject, QStringLiteral("Shop"));
    m_view->setEditingAppId(app.id);
    ASSERT_TRUE(m_view->editorSheet()->hasIsland());
    // Removed while its sheet is open. The sheet stays, but it has no island to show.
    m_settings.removeApp(app.id);
    EXPECT_FALSE(m_view->editorSheet()->hasIsland());
    EXPECT_FALSE(inSheet<QLineEdit>(QStringLiteral("nameField"))->isVisibleTo(m_view->editorSheet()));
    // The key goes straight to the hidden field, like one still on its way when the island
    // vanished. Writing it through must not create the island again.
    QTest::keyClicks(inSheet<QLineEdit>(QStringLiteral("nameField")), QStringLiteral("x"));
    EXPECT_TRUE(m_settings.apps().isEmpty()) << "an edit brought the island back";
}

TEST_F(IslandsTabTest, RowsShowChangesMadeElsewhere)
{
    configureIsland(shopProject, QStringLiteral("Shop"));
    configureIsland(blogProject, QStringLiteral("Blog"));
    // Kept so that the row can be compared after the update.
    IslandRow* blogRow = row(1);

    // Toggled from its row: only that island changes.
    QTest::mouseClick(inRow<QCheckBox>(0, QStringLiteral("enabledSwitch")), Qt::LeftButton);
    EXPECT_FALSE(m_settings.apps().at(0).isEnabled);
    EXPECT_TRUE(m_settings.apps().at(1).isEnabled);

    // Toggled and renamed elsewhere: the row shows it at once and stays the same row.
    MonitoredApp blog = m_settings.apps().at(1);
    blog.isEnabled = false;
    blog.hostFilter = QStringLiteral("  ");
    blog.projectId = QStringLiteral(" 202 ");
    m_settings.updateApp(blog);
    // The same widget, not a new one with the same content. A row rebuilt for each change would
    // leave pointers such as blogRow dangling.
    EXPECT_EQ(row(1), blogRow);
    EXPECT_FALSE(inRow<QCheckBox>(1, QStringLiteral("enabledSwitch"))->isChecked());
    // The project ID is shown with its blanks, exactly as stored, whereas a filter made only of
    // blanks counts as no filter and is hidden.
    EXPECT_EQ(inRow<QLabel>(1, QStringLiteral("projectLabel"))->text(), QStringLiteral("# 202 "));
    EXPECT_FALSE(inRow<ElidedLabel>(1, QStringLiteral("hostFilterLabel"))->isVisibleTo(blogRow)) << "blank filter";
}

// Each row says how many visitors its island has now, or, while its polls fail, what went wrong: the
// same message the status line would give, in the status colour.
TEST_F(IslandsTabTest, RowsShowEachIslandsLiveVisitorsOrItsFailure)
{
    m_settings.setApiKey(apiKey);
    addProject(shopProject, "Shop");
    addProject(blogProject, "Blog");
    configureIsland(shopProject, QStringLiteral("Shop"));
    configureIsland(blogProject, QStringLiteral("Blog"));
    addEvents(blogProject, 3);
    addEvents(shopProject, 2);
    // The fault is limited to the shop's project and stays until it is cleared. Blog is polled in
    // the same round and has to show its count regardless.
    m_sim.setStickyFault(sim::SimFault::serviceError(500), shopProject);
    // pollOnce() reports its end through a callback, so the lambda waits for that before the rows
    // are read. ASSERT_TRUE returns from the function it stands in, so the lambda must not return
    // a value, and a failure leaves the lambda rather than the test.
    const auto poll = [this] {
        bool done = false;
        m_client.pollOnce([&done] { done = true; });
        ASSERT_TRUE(waitFor([&done] { return done; }));
    };
    poll();

    // Looked up once and read again after later polls, so the rows have to update their labels in
    // place.
    auto* shop = inRow<ElidedLabel>(0, QStringLiteral("liveLabel"));
    auto* blog = inRow<ElidedLabel>(1, QStringLiteral("liveLabel"));
    EXPECT_EQ(blog->text(), QStringLiteral("3 live"));
    EXPECT_NE(blog->palette().color(QPalette::WindowText), Look::statusRed());
    const IslandHealth health = m_client.islandHealth().value(m_settings.apps().at(0).id);
    ASSERT_TRUE(health.isFailing());
    EXPECT_FALSE(health.message.message.isEmpty());
    EXPECT_EQ(shop->text(), health.message.message);
    // A failing island carries two texts, and the row has to show the one worded for people.
    EXPECT_NE(shop->text(), *health.failure) << "the person's words, not the log's";
    EXPECT_TRUE(shop->isVisibleTo(row(0)));
    EXPECT_EQ(shop->palette().color(QPalette::WindowText), Look::statusRed());

    // Mended, the shop's row counts its visitors like any other.
    m_sim.clearFaults();
    poll();
    EXPECT_EQ(shop->text(), QStringLiteral("2 live"));
    // The red has to go along with the message; otherwise a healthy count would still look like a
    // failure.
    EXPECT_NE(shop->palette().color(QPalette::WindowText), Look::statusRed());
    // Nobody left: the row says nothing rather than "0 live".
    m_sim.events().clear();
    // The clock moves on as well, so that the last poll runs at a later time than the one that
    // counted the visitors.
    m_clock.advance(400);
    poll();
    EXPECT_FALSE(blog->isVisibleTo(row(1)));
}

} // namespace

} // namespace tidewick::test
