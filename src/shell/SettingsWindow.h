#pragma once

// The settings window's frame: titled and closable only, its size the content's own. Closing it hides
// it, and it gives back its native window and backing store (its pixels, a megabyte and more in
// memory shared with the X server, kept for the rest of the program's life otherwise); showing it again
// makes them anew, while the widgets inside and the window's place stay as they were.

#include <QWidget>

namespace tidewick {

class SettingsWindow : public QWidget
{
public:
    SettingsWindow();

protected:
    void hideEvent(QHideEvent* event) override;
};

} // namespace tidewick
