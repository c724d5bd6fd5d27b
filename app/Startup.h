#pragma once

#include <QString>

namespace ravelin {

// Qt's own texts (the file dialogs, the message boxes' buttons, the standard menus) in
// Russian whatever the system's language. "translations/qtbase_ru.qm" in `programFolder`
// comes first, so that a portable or Windows copy carries its own; then Qt's own
// translations folder. Replaces what an earlier call installed. Returns the file loaded,
// or empty when neither place has one (Qt's texts then stay English).
QString installQtTranslation(const QString& programFolder);

// What the program sets before its first window: its title "Ravelin" (with no display
// name, which the window system would add to every other window's title), Russian as
// the locale of dates and sizes in the file dialogs, and Qt's Russian texts.
void setUpApplication(const QString& programFolder);

} // namespace ravelin
