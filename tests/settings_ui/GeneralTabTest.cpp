// The General and Filters tabs' bindings to the store, the key page, launch at login, and the polling
// restarts that follow edits.

#include "settings_ui/SettingsViewFixture.h"

#include "settings_ui/FormSection.h"
#include "settings_ui/GeneralTab.h"
#include "settings_ui/IslandRow.h"
#include "settings_ui/IslandsTab.h"
#include "settings_ui/PanelScreenSection.h"
#include "settings_ui/WrappingLabel.h"

#include "platform/ScreenProvider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <functional>
#include <ostream>

namespace tidewick::test {

namespace {

// Builds the settings view over the fixture's store, finds controls by object name and checks the
// bindings both ways: a click or key has to reach the store, and a value set on the store has to
// reach the control. Tests call showView() before looking up a widget, and put stored values or
// fonts that the view should open with in place ahead of that call. Polling restarts are judged by
// settling polling first, making one edit, letting the pause after edits pass and then asking
// whether polling restarted. The parameterized cases at the end do this with edits passed in as
// functions that take the fixture.
class GeneralTabTest : public SettingsViewFixture
{ };

TEST_F(GeneralTabTest, ControlsWriteToTheStoreAndShowEditsMadeElsewhere)
{
    showView();
    auto* interval = widget<QSpinBox>(QStringLiteral("pollingInterval"));
    auto* cooldown = widget<QSpinBox>(QStringLiteral("cooldown"));
    // A spin box's text() includes its suffix, so these two lines check the unit as well as the
    // number.
    EXPECT_EQ(interval->text(), QStringLiteral("45s"));
    EXPECT_EQ(cooldown->text(), QStringLiteral("30s"));

    // The two boxes step by different amounts: 45 goes up to 50, while 30 goes down to 20.
    interval->stepUp();
    cooldown->stepDown();
    EXPECT_EQ(m_settings.pollingIntervalSeconds(), 50);
    EXPECT_EQ(m_settings.inactivityCooldownSeconds(), 20);
    QTest::mouseClick(widget<QRadioButton>(QStringLiteral("hostEu")), Qt::LeftButton);
    EXPECT_EQ(m_settings.host(), PostHogHost::eu);
    m_view->setSelectedTab(SettingsTab::filters);
    auto* ignored = widget<QLineEdit>(QStringLiteral("ignoredEventsField"));
    EXPECT_EQ(ignored->text(), m_settings.ignoredEventsText());
    // The field opens at its start; adding a name goes to its end first.
    QTest::keyClick(ignored, Qt::Key_End);
    // The comma and blank are typed along with the name. The store has to split the text at the
    // one and strip the other before the bare name can be found.
    QTest::keyClicks(ignored, QStringLiteral(", $autocapture"));
    EXPECT_TRUE(m_settings.ignoredEventNames().contains(QStringLiteral("$autocapture")));

    // Values the store clamped or that another part of the program set.
    m_settings.setPollingIntervalSeconds(1000);
    // A fraction the box cannot show. It displays 47, cut rather than rounded to 48, and the store
    // has to keep 47.9. If the box took this update for a user's edit, it would write its 47 back
    // over the stored value.
    m_settings.setInactivityCooldownSeconds(47.9);
    m_settings.setHost(PostHogHost::us);
    m_settings.setApiKey(QStringLiteral("phx_from_elsewhere"));
    m_settings.setIgnoredEventsText(QStringLiteral("$set"));
    m_settings.setPlazaTheme(PlazaTheme::cozyCafe);
    // The box shows the 300 that the store kept, not the 1000 that was asked for. These changes
    // arrived while the Filters tab was selected, so controls on a tab out of sight have to follow
    // the store too.
    EXPECT_EQ(interval->text(), QStringLiteral("300s"));
    EXPECT_EQ(cooldown->text(), QStringLiteral("47s"));
    EXPECT_EQ(m_settings.inactivityCooldownSeconds(), 47.9) << "showing a value wrote it back";
    EXPECT_TRUE(widget<QRadioButton>(QStringLiteral("hostUs"))->isChecked());
    EXPECT_EQ(widget<QLineEdit>(QStringLiteral("apiKeyField"))->text(), QStringLiteral("phx_from_elsewhere"));
    EXPECT_EQ(ignored->text(), QStringLiteral("$set"));
    m_view->setSelectedTab(SettingsTab::general);
    EXPECT_EQ(widget<QComboBox>(QStringLiteral("plazaTheme"))->currentText(), QStringLiteral("Cozy Café"));
}

// At the desktop's font and larger ones the window is at least its 480 × 390 and as large as the rows
// need: each one whole and in sight, none behind a scroller.
TEST_F(GeneralTabTest, TheWindowGrowsWithTheFontAndCutsNothing)
{
    const QFont desktop = QApplication::font();
    // A font sized in pixels reports a point size of -1, which cannot be scaled; the test stops
    // before it changes anything.
    ASSERT_GT(desktop.pointSizeF(), 0);
    // Starts out invalid, so the first scale has nothing to compare with and growth is checked
    // from the second one on.
    QSize previous;
    // The scales have to rise, because each pass expects a taller window than the last. A 10-point
    // desktop font gives 10, 13 and 17 points.
    for (const double scale : {1.0, 1.3, 1.7}) {
        SCOPED_TRACE(scale);
        QFont font = desktop;
        font.setPointSizeF(desktop.pointSizeF() * scale);
        QApplication::setFont(font);
        showView();
        // The settings window fixes itself to the view's hint; a bare top-level would be held to two thirds
        // of the small offscreen screen instead.
        m_view->resize(m_view->sizeHint());
        const QSize size = m_view->size();
        EXPECT_GE(size.width(), SettingsView::viewWidth);
        EXPECT_GE(size.height(), SettingsView::viewHeight);
        if (previous.isValid()) {
            // Taller text has to make the window strictly higher. The width may stay as it is, for
            // instance while the minimum still holds it, but must not shrink.
            EXPECT_GT(size.height(), previous.height());
            EXPECT_GE(size.width(), previous.width());
        }
        previous = size;
        // The search goes through all levels below the tab, so labels and fields nested inside
        // sections are measured too. Those hidden by their own state, such as the self-hosted
        // address under a cloud region, take no room and are skipped.
        for (const QWidget* shown : m_view->generalTab()->findChildren<QWidget*>()) {
            if (!shown->isVisibleTo(m_view.get()))
                continue;
            // A widget's own geometry is relative to its parent. Mapping its corner to the view
            // puts nested widgets into the same coordinates as the view's rectangle.
            const QRect where(shown->mapTo(m_view.get(), QPoint(0, 0)), shown->size());
            EXPECT_TRUE(m_view->rect().contains(where))
                << shown->metaObject()->className() << " " << shown->objectName().toStdString() << " is cut off";
            // Wrapped text can lie wholly inside the window and still lose its last line, so its
            // height is also compared with what it needs at the width it was given.
            if (shown->hasHeightForWidth()) {
                EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()))
                    << shown->metaObject()->className() << " " << shown->objectName().toStdString()
                    << ": lines cut off";
            }
        }
        // Dropped here so that the next pass builds a new view under the next font.
        m_view.reset();
    }
    // The font belongs to the whole application and outlives this test; left at 1.7 times its
    // size, it would change the measurements of tests that run later in the same process.
    QApplication::setFont(desktop);
}

TEST_F(GeneralTabTest, TheFiltersFieldOpensAtItsStart)
{
    // Stored before the view exists, because the test is about how the field first shows a text
    // longer than itself.
    m_settings.setIgnoredEventsText(QStringLiteral(
        "$pageleave, $web_vitals, $identify, $autocapture, $rageclick, $set, $groupidentify, $feature_flag_called"));
    showView();
    m_view->setSelectedTab(SettingsTab::filters);
    auto* field = widget<QLineEdit>(QStringLiteral("ignoredEventsField"));
    // Only a text wider than the field can be scrolled out of sight, so without this the next
    // check would prove little. QLineEdit::setText() leaves the cursor at the end, which would
    // show the tail of the list; position 0 shows its beginning.
    ASSERT_LT(field->width(), field->fontMetrics().horizontalAdvance(field->text())) << "the text fits anyway";
    EXPECT_EQ(field->cursorPosition(), 0);
}

TEST_F(GeneralTabTest, TheThemeChoiceIsStoredAndOnlyAChoiceWrites)
{
    showView();
    auto* theme = widget<QComboBox>(QStringLiteral("plazaTheme"));
    // Taken by index, so the comparison covers the order of the themes as well as their names.
    const QStringList names {theme->itemText(0), theme->itemText(1), theme->itemText(2)};
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Shop Street"), QStringLiteral("Floating Islands"), QStringLiteral("Cozy Café")}));
    EXPECT_EQ(theme->currentText(), QStringLiteral("Floating Islands"));
    // The default is displayed without a stored entry. Only a choice made by the user creates one.
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("tidewick.plaza.theme"))) << "showing the theme stored it";

    // Chosen as a person does: open the list, go up one, confirm.
    theme->setFocus();
    QTest::keyClick(theme, Qt::Key_Up);
    // One step up from Floating Islands at index 1 lands on Shop Street at index 0.
    EXPECT_EQ(m_settings.plazaTheme(), PlazaTheme::shopStreet);
    // The stored word is neither the label nor the enumerator's name. Changing it would leave
    // choices saved earlier without a match.
    EXPECT_EQ(m_preferences->string(QStringLiteral("tidewick.plaza.theme")), QStringLiteral("street"));
}

// Screens that come and go as a test says.
class PluggableScreens : public ScreenProvider
{
public:
    QList<ScreenInfo> screens() const override { return connected; }
    // The index stays 0 whatever is plugged in, so the screen meant as the primary one goes first
    // in the list.
    std::optional<qsizetype> primaryScreenIndex() const override { return 0; }
    QRectF primaryScreenQtGeometry() const override { return QRectF(0, 0, 1920, 1080); }
    QPointF pointerLocation() const override { return {}; }
    // Replaces the whole list and then signals, in that order: a listener that calls screens()
    // from its slot has to find the new list already there.
    void plug(QList<ScreenInfo> screens)
    {
        connected = std::move(screens);
        Q_EMIT screensChanged();
    }
    // Assigning this directly changes the list without a signal, which suits the set-up before
    // anything listens. Changes that a listener should hear of go through plug().
    QList<ScreenInfo> connected;
};

ScreenInfo screenCalled(const char* name, QRectF frame)
{
    ScreenInfo screen;
    screen.name = QString::fromUtf8(name);
    screen.frame = frame;
    // The same as the full frame, as if no system bar took any room on the screen.
    screen.visibleFrame = frame;
    return screen;
}

// Collects the entries in order, so that one comparison covers their wording, sequence and number.
QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

TEST_F(GeneralTabTest, ShowOnOffersEveryScreenAndKeepsAChosenOneThatIsUnplugged)
{
    showView();
    // The view's own section is only checked to be there. The rest of the test uses a second
    // section on the same store, since the constructor lets the test hand in the screens.
    ASSERT_TRUE(m_view->findChild<PanelScreenSection*>()) << "the General tab has no screen choice";
    const ScreenInfo hdmi = screenCalled("HDMI-1", QRectF(0, 0, 1920, 1080));
    const ScreenInfo dp = screenCalled("DP-2", QRectF(1920, 0, 2560, 1440));
    // Declared before the section and so destroyed after it, which keeps the section's pointer
    // valid for its whole life.
    PluggableScreens screens;
    screens.connected = {hdmi, dp};
    PanelScreenSection section(&m_settings, &screens);
    auto* showOn = section.findChild<QComboBox*>(QStringLiteral("panelScreen"));
    ASSERT_TRUE(showOn);
    // The two fixed choices come first, then the screens in the provider's order, each with the
    // size of its frame.
    EXPECT_EQ(itemTexts(showOn),
        (QStringList {QStringLiteral("Primary screen"), QStringLiteral("The screen with the pointer"),
            QStringLiteral("HDMI-1 (1920 \u00D7 1080)"), QStringLiteral("DP-2 (2560 \u00D7 1440)")}));
    EXPECT_EQ(showOn->currentIndex(), 0);
    EXPECT_FALSE(m_preferences->contains(QStringLiteral("tidewick.notch.screen"))) << "showing the choice stored it";

    // Chosen as a person does: down to the last screen.
    showOn->setFocus();
    // Three steps down from index 0 pass the pointer choice and HDMI-1 and end at index 3, which
    // is DP-2.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(showOn, Qt::Key_Down);
    EXPECT_EQ(m_settings.panelScreen(), PanelScreenChoice::named(QStringLiteral("DP-2")));
    // A screen is stored by name rather than by its place in the list, so screens that come and go
    // cannot turn the choice into a different one.
    EXPECT_EQ(m_preferences->string(QStringLiteral("tidewick.notch.screen")), QStringLiteral("named:DP-2"));

    // Only HDMI-1 is left, but the chosen entry has to stay in the box, marked as not connected,
    // and the store has to keep it. Falling back to another entry would lose the choice before the
    // screen returns.
    screens.plug({hdmi});
    EXPECT_EQ(showOn->currentText(), QStringLiteral("DP-2 (not connected)"));
    EXPECT_EQ(m_settings.panelScreen(), PanelScreenChoice::named(QStringLiteral("DP-2"))) << "unplugging chose anew";
    screens.plug({hdmi, dp});
    EXPECT_EQ(showOn->currentText(), QStringLiteral("DP-2 (2560 \u00D7 1440)"));
    // Two fixed choices and two screens. An entry for the unplugged DP-2 left beside the connected
    // one would make five.
    EXPECT_EQ(showOn->count(), 4);

    m_settings.setPanelScreen(PanelScreenChoice::pointer());
    EXPECT_EQ(showOn->currentText(), QStringLiteral("The screen with the pointer"));
}

TEST_F(GeneralTabTest, KeyFieldIsMaskedAndGetKeyOpensTheRegionsPage)
{
    showView();
    auto* field = widget<QLineEdit>(QStringLiteral("apiKeyField"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("phx_…"));
    // The footer names the store the key really goes to, here the in-memory one.
    const QLabel* footer = widget<FormSection>(QStringLiteral("accountSection"))->footer();
    // Checked with contains(), so the footer may say more than this sentence.
    EXPECT_TRUE(footer->text().contains(QStringLiteral("Stored in memory for this run only.")))
        << footer->text().toStdString();

    QAbstractButton* getKey = button(QStringLiteral("getKeyButton"));
    EXPECT_EQ(getKey->text(), QStringLiteral("Get Key ↗"));
    // One click before the region changes and one after it. The second has to open the other
    // region's page, so the address cannot be fixed when the button is made.
    QTest::mouseClick(getKey, Qt::LeftButton);
    QTest::mouseClick(widget<QRadioButton>(QStringLiteral("hostEu")), Qt::LeftButton);
    QTest::mouseClick(getKey, Qt::LeftButton);
    EXPECT_EQ(m_urlOpener.opened,
        std::vector<QUrl>({QUrl(QStringLiteral("https://us.posthog.com/settings/user-api-keys")),
            QUrl(QStringLiteral("https://eu.posthog.com/settings/user-api-keys"))}));
}

TEST_F(GeneralTabTest, ASelfHostedAddressIsCheckedWhereItIsTypedAndNothingTypedIsLost)
{
    showView();
    auto* address = widget<QLineEdit>(QStringLiteral("selfHostedAddress"));
    auto* problem = widget<QLabel>(QStringLiteral("selfHostedProblem"));
    EXPECT_FALSE(address->isVisible()) << "only for a self-hosted instance";

    QTest::mouseClick(widget<QRadioButton>(QStringLiteral("hostSelfHosted")), Qt::LeftButton);
    EXPECT_TRUE(address->isVisible());
    // Picking the self-hosted choice moves the focus to the address, so typing can start without
    // another click.
    EXPECT_TRUE(address->hasFocus());
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("Enter the address"))) << problem->text().toStdString();
    EXPECT_FALSE(m_settings.instance().ok()) << "self-hosted without an address sends nowhere";
    EXPECT_FALSE(button(QStringLiteral("getKeyButton"))->isEnabled()) << "and has no key page";

    // Half an address says nothing yet; entered, a wrong one says why and stays as typed.
    QTest::keyClicks(address, QStringLiteral("http://posthog.example.com"));
    QTest::keyClick(address, Qt::Key_Return);
    // A refused address is kept as typed in both the field and the store; it is instance() that
    // reports it as unusable. Correcting it therefore starts from the user's own text.
    EXPECT_EQ(address->text(), QStringLiteral("http://posthog.example.com"));
    EXPECT_EQ(m_settings.selfHostedAddress(), QStringLiteral("http://posthog.example.com"));
    EXPECT_FALSE(m_settings.instance().ok());
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("Use https://."))) << problem->text().toStdString();
    // The description carries the same sentence to assistive technology, which would not otherwise
    // tie the separate label to this field.
    EXPECT_EQ(address->accessibleDescription(), problem->text());

    // The problem follows the typing once shown; entering stores the address in its normal form.
    address->selectAll();
    // Typed over the selected text, so it replaces the refused address. By the last letter the
    // text is acceptable and the problem has to be gone, although the store still holds the old
    // address until Return.
    QTest::keyClicks(address, QStringLiteral("https://PostHog.example.com/"));
    EXPECT_FALSE(problem->isVisible());
    EXPECT_EQ(m_settings.selfHostedAddress(), QStringLiteral("http://posthog.example.com")) << "not before Enter";
    QTest::keyClick(address, Qt::Key_Return);
    // The normal form has the host in lower case and no trailing slash, and the field is rewritten
    // to match what was stored.
    EXPECT_EQ(address->text(), QStringLiteral("https://posthog.example.com"));
    EXPECT_EQ(m_settings.instance().value().address(), QStringLiteral("https://posthog.example.com"));

    QTest::mouseClick(button(QStringLiteral("getKeyButton")), Qt::LeftButton);
    EXPECT_EQ(m_urlOpener.opened,
        std::vector<QUrl>({QUrl(QStringLiteral("https://posthog.example.com/settings/user-api-keys"))}));

    // A cloud region and back: the field kept the address for the choice made again.
    QTest::mouseClick(widget<QRadioButton>(QStringLiteral("hostEu")), Qt::LeftButton);
    EXPECT_FALSE(address->isVisible());
    // The region decides which instance is used, even though a valid self-hosted address is still
    // stored beside it.
    EXPECT_EQ(m_settings.instance().value(), PostHogInstance::cloud(PostHogHost::eu));
    QTest::mouseClick(widget<QRadioButton>(QStringLiteral("hostSelfHosted")), Qt::LeftButton);
    EXPECT_EQ(m_settings.selfHostedAddress(), QStringLiteral("https://posthog.example.com"));

    // Chosen elsewhere: the picker follows the store.
    m_settings.setSelfHostedAddress(QStringLiteral("http://127.0.0.1:8010"));
    EXPECT_EQ(address->text(), QStringLiteral("http://127.0.0.1:8010"));
    // Set while self-hosted is the picked choice, so the radio buttons have to move without a
    // click.
    m_settings.setHost(PostHogHost::us);
    EXPECT_TRUE(widget<QRadioButton>(QStringLiteral("hostUs"))->isChecked());
}

TEST_F(GeneralTabTest, KeyFieldShowsTheKeyOnRequestAndReturnConnects)
{
    // The key and the one project that the connection run at the end will find; that one project
    // becomes the single island counted there.
    addKey(apiKey);
    addProject(shopProject, "Harbor Shop");
    showView();
    auto* field = widget<QLineEdit>(QStringLiteral("apiKeyField"));
    QAbstractButton* show = button(QStringLiteral("showKeyButton"));
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    // Return in an empty field must not start a run that could only fail.
    EXPECT_FALSE(m_view->isBusy()) << "no key, no run";
    typeApiKey(apiKey);
    QTest::keyClick(field, Qt::Key_Return);
    // The run has to be under way as soon as the key press returns, but it finishes later, so the
    // test waits before it counts the islands.
    EXPECT_TRUE(m_view->isBusy());
    ASSERT_TRUE(waitFor([&] { return !m_view->isBusy(); }));
    EXPECT_EQ(m_settings.apps().size(), 1);
}

TEST_F(GeneralTabTest, AKeyTheKeyringRefusesStaysInTheFieldWhichSaysWhy)
{
    showView();
    auto* status = widget<WrappingLabel>(QStringLiteral("keyStatus"));
    EXPECT_TRUE(status->isHidden());
    const QString typed = QStringLiteral("phx_typed_while_locked");
    // One refusal per keystroke: without a typing pause every keystroke is a save.
    for (qsizetype i = 0; i < typed.size(); ++i)
        m_secrets->failNext(SecretBackend::statusLocked, QStringLiteral("The collection is locked"));
    // The text has 22 characters and 22 refusals are queued, so typing uses them all up and the
    // keyring accepts the next save.
    typeApiKey(typed);

    EXPECT_EQ(widget<QLineEdit>(QStringLiteral("apiKeyField"))->text(), typed);
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->text(), QStringLiteral("The keyring is locked — unlock it to save the key"));
    EXPECT_EQ(m_secrets->itemCount(), 0);

    // The return of the keyring alone has to save the key: nothing is typed again, yet the message
    // goes away and one item is stored.
    m_secrets->announceAvailable();
    EXPECT_TRUE(status->isHidden());
    EXPECT_EQ(m_secrets->itemCount(), 1);
}

TEST_F(GeneralTabTest, StatusRowFollowsTheClientAndCountsEnabledIslands)
{
    showView();
    auto* count = widget<QLabel>(QStringLiteral("islandCount"));
    EXPECT_FALSE(count->isVisibleTo(m_view.get()));
    const MonitoredApp shop = configureIsland(shopProject, QStringLiteral("Shop"));
    EXPECT_EQ(count->text(), QStringLiteral("1 island"));
    EXPECT_TRUE(count->isVisibleTo(m_view.get()));
    configureIsland(blogProject, QStringLiteral("Blog"));
    // A project ID of blanks is no project. The store now holds three islands, but the row counts
    // two.
    m_settings.addApp(QStringLiteral("No project"), QStringLiteral("  "));
    EXPECT_EQ(count->text(), QStringLiteral("2 islands"));
    m_settings.removeApp(shop.id);
    // Blog and the one without a project remain, so the count is one, and the word goes back to
    // the singular.
    EXPECT_EQ(count->text(), QStringLiteral("1 island"));
}

TEST_F(GeneralTabTest, TheBehaviorFooterSaysWhatPollingSpendsOfTheQueryLimit)
{
    showView();
    const QLabel* footer = widget<FormSection>(QStringLiteral("behaviorSection"))->footer();
    EXPECT_FALSE(footer->text().contains(QStringLiteral("queries"))) << "nothing to spend without an island";

    struct Case
    {
        const char* name;
        int islands;
        double interval;
        // The part of the footer to look for. The full stop matters with one island: it shows that
        // the sentence ends there, without a share per island.
        const char* says;
    };
    // With visitors the interval shortens to 60 %, but never below what the budget of 100 an hour allows.
    const Case cases[] = {
        {"one island checked often", 1, 15, "up to \u2248 100 queries an hour."},
        {"one island checked rarely", 1, 300, "up to \u2248 20 queries an hour."},
        {"two islands share the budget", 2, 15, "up to \u2248 100 queries an hour (\u2248 50 per island)."},
        {"three islands checked rarely", 3, 300, "up to \u2248 60 queries an hour (\u2248 20 per island)."},
    };
    // One project for each island, so a case can ask for three at most.
    const std::int64_t projects[] = {shopProject, blogProject, docsProject};
    // At 300 seconds the shortened interval is 180, which makes 3600 / 180 = 20 queries an hour
    // for one island and 60 for three. At 15 seconds it would be 9, or 400 an hour, so the budget
    // holds one island to 100 and gives two islands 50 each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without islands; those of the case before would otherwise add to the
        // count.
        m_settings.setApps({});
        for (int i = 0; i < c.islands; ++i)
            configureIsland(projects[i], QStringLiteral("Island"));
        m_settings.setPollingIntervalSeconds(c.interval);
        const QString text = footer->text();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("PostHog allows 120 an hour for one key"))) << text.toStdString();
    }
}

// The box spans its row; a click lands on its indicator, as a user's would.
void clickCheckBox(QCheckBox* box)
{
    // Half the height in both directions: a box 20 pixels high is clicked at (10, 10). Without a
    // position QTest clicks the centre, which in a wide row can fall on the empty space past the
    // label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

TEST_F(GeneralTabTest, LaunchAtLoginIsOfferedOnlyToTheInstalledProgram)
{
    showView();
    auto* toggle = widget<QCheckBox>(QStringLiteral("launchAtLogin"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Launch Tidewick at Login"));
    EXPECT_FALSE(toggle->isEnabled());
    // The toggle goes with its view and has to be looked up again. The new view is made after the
    // login item changes, so it opens on the installed state.
    m_view.reset();

    m_loginItem->installed = true;
    showView();
    toggle = widget<QCheckBox>(QStringLiteral("launchAtLogin"));
    ASSERT_TRUE(toggle->isEnabled());
    clickCheckBox(toggle);
    EXPECT_EQ(m_loginItem->requests, std::vector<bool>({true}));
    EXPECT_TRUE(toggle->isChecked());

    // A refused change leaves the box showing what the platform really has.
    m_loginItem->failure = QStringLiteral("read-only autostart folder");
    clickCheckBox(toggle);
    // The click asked to switch launching off and was refused, so it is still on and the tick has
    // to stay.
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(GeneralTabTest, OpeningValuesRestartNothing)
{
    addProject(shopProject, "Shop");
    configureIsland(shopProject, QStringLiteral("Shop"));
    m_settings.setApiKey(apiKey);
    // Lets the polling set off by the island and the key come to rest, so that a restart seen
    // later can only come from the edits below.
    settlePolling();
    // Made directly instead of through showView(), because the first edit has to happen before the
    // view is shown.
    m_view = std::make_unique<SettingsView>(&m_settings, &m_client, &m_scheduler, &m_urlOpener, m_loginItem);
    m_settings.setPollingIntervalSeconds(60);
    EXPECT_FALSE(pollingRestarted()) << "a window never shown reacted";
    // The interval changed from what it was when the view was made. Showing the view has to take
    // 60 as the starting value, not as an edit to react to.
    m_view->show();
    letEditsPause();
    EXPECT_FALSE(pollingRestarted());
    m_settings.setPollingIntervalSeconds(90);
    letEditsPause();
    EXPECT_TRUE(pollingRestarted());
}

struct RestartCase
{
    const char* name;
    bool withKey;
    // Takes the fixture as an argument, so that free functions and lambdas can both reach its
    // widgets and store.
    std::function<void(SettingsViewFixture&)> edit;
    bool restarts;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RestartCase. Without it, a failing case would be printed as raw bytes instead of its name.
void PrintTo(const RestartCase& restartCase, std::ostream* os)
{
    *os << restartCase.name;
}

class PollingRestartTest : public SettingsViewFixture, public ::testing::WithParamInterface<RestartCase>
{ };

// The key is set before the view is shown, so that it is not taken for an edit. Polling settles
// after all the set-up and before the edit under test, and the answer is read only once the pause
// after edits is over.
TEST_P(PollingRestartTest, RestartsOnlyWhereTheQueriesChange)
{
    addProject(shopProject, "Shop");
    addProject(blogProject, "Blog");
    configureIsland(shopProject, QStringLiteral("Shop"));
    configureIsland(blogProject, QStringLiteral("Blog"));
    if (GetParam().withKey)
        m_settings.setApiKey(apiKey);
    showView();
    settlePolling();
    GetParam().edit(*this);
    letEditsPause();
    EXPECT_EQ(pollingRestarted(), GetParam().restarts);
}

void stepInterval(SettingsViewFixture& f)
{
    f.widget<QSpinBox>(QStringLiteral("pollingInterval"))->stepUp();
}

void chooseEu(SettingsViewFixture& f)
{
    QTest::mouseClick(f.widget<QRadioButton>(QStringLiteral("hostEu")), Qt::LeftButton);
}

// The address reaches the store with Return, not while it is typed, so without the last key this
// edit would leave self-hosted without an instance.
void enterSelfHostedAddress(SettingsViewFixture& f)
{
    QTest::mouseClick(f.widget<QRadioButton>(QStringLiteral("hostSelfHosted")), Qt::LeftButton);
    auto* address = f.widget<QLineEdit>(QStringLiteral("selfHostedAddress"));
    QTest::keyClicks(address, QStringLiteral("https://posthog.example.com"));
    QTest::keyClick(address, Qt::Key_Return);
}

// Every row has a switch of this name, so the search is limited to row 1, which is Blog because it
// was configured second.
void switchOffBlog(SettingsViewFixture& f)
{
    f.m_view->setSelectedTab(SettingsTab::islands);
    QTest::mouseClick(
        f.widget<QCheckBox>(QStringLiteral("enabledSwitch"), f.m_view->islandsTab()->rows().at(1)), Qt::LeftButton);
}

// A new interval restarts polling with or without a key, while a new region or a disabled island
// does so only with one. Edits to the key or to the ignored events restart nothing even with a
// key. The case names become part of the test names, so they have to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Edits, PollingRestartTest,
    ::testing::Values(RestartCase {"IntervalWithEmptyKey", false, stepInterval, true},
        RestartCase {"IntervalConfigured", true, stepInterval, true},
        RestartCase {"RegionWithEmptyKey", false, chooseEu, false},
        RestartCase {"RegionConfigured", true, chooseEu, true},
        RestartCase {"SelfHostedConfigured", true, enterSelfHostedAddress, true},
        RestartCase {"IslandWithEmptyKey", false, switchOffBlog, false},
        RestartCase {"IslandConfigured", true, switchOffBlog, true},
        RestartCase {"ApiKeyConfigured", true,
            [](SettingsViewFixture& f) {
                QTest::keyClicks(f.widget<QLineEdit>(QStringLiteral("apiKeyField")), QStringLiteral("x"));
            },
            false},
        RestartCase {"IgnoredEventsConfigured", true,
            [](SettingsViewFixture& f) { f.m_settings.setIgnoredEventsText(QStringLiteral("$set")); }, false}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace tidewick::test
