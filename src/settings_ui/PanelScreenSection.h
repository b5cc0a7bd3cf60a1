#pragma once

// The General tab's "Panel" section: which screen the notch panel shows on. It offers the primary
// screen, the screen with the pointer and every connected screen by name, keeps a chosen screen that is
// not connected in the list (the panel uses the primary one meanwhile), and follows screens coming and
// going while the window is open.

#include "settings_ui/FormSection.h"

#include <memory>

class QComboBox;

namespace tidewick {

class ScreenProvider;
class SettingsStore;

class PanelScreenSection : public FormSection
{
    Q_OBJECT

public:
    /// The section for `settings`, listing the screens of `screens` (null: the desktop's own); both must
    /// outlive it.
    PanelScreenSection(SettingsStore* settings, ScreenProvider* screens, QWidget* parent = nullptr);
    ~PanelScreenSection() override;

private:
    void refreshChoices();

    SettingsStore* m_settings;
    std::unique_ptr<ScreenProvider> m_ownScreens;
    ScreenProvider* m_screens;
    QComboBox* m_showOn;
};

} // namespace tidewick
