#pragma once

#include <QString>

namespace ravelin {

// Qt's own texts (the file dialogs, the message boxes' buttons, the standard menus) in
// Russian whatever the system's language. "translations/qtbase_ru.qm" in `programFolder`
// comes first, so that a portable or Windows copy carries its own; then Qt's own
// translations folder. Replaces what an earlier call installed. Returns the file loaded,
// or empty when neither place has one (Qt's texts then stay English).
QString installQtTranslation(const QString& programFolder);

// Makes the application's font fall back to a sans-serif face whatever the system lacks.
// The face Qt starts with is the system's interface face, which Qt lists even when no file
// of it is there (Wine without its own fonts names one it lacks), and the system's
// fallback for a missing face may be a serif. The font asks for a sans-serif in any case;
// when the face it gets is neither the one it names nor one of the usual sans-serif faces,
// the first of those that is there takes its place. Returns the face the font is drawn in.
QString sansSerifFallback();

// What the program sets before its first window: its title "Ravelin" (with no display
// name, which the window system would add to every other window's title), Russian as
// the locale of dates and sizes in the file dialogs, Qt's Russian texts and the sans-serif
// fallback of the font.
void setUpApplication(const QString& programFolder);

} // namespace ravelin
