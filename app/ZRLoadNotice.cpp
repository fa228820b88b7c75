/*
 * Builds the text of the notice shown after a load, from a map keyed by the integer value of each
 * ZRLoadFailedEvent::What kind. The kinds are visited in a fixed order. Each kind present in the
 * map adds its paragraph and, when it has any names, a newline and the list that nameListText
 * makes of them. The paragraphs are joined with blank lines, so an empty map gives an empty text.
 */
#include "app/ZRLoadNotice.h"

#include "classes/helpers/ZRTextFormat.h"
#include "editor/ZREngineEvents.h"

#include <QCoreApplication>

namespace {

// The main window's translation context is used, so these strings are translated together with the
// window's own.
QString tr(const char* text) {
    return QCoreApplication::translate("ZRSBMainWindow", text);
}

} // namespace

QString loadNoticeText(const QMap<int, QStringList>& misses, const QString& projectFormat) {
    using What = ZRLoadFailedEvent::What;
    const auto named = [&misses](What what) {
        // value() gives an empty list for a missing kind, but every caller checks contains()
        // first.
        QStringList names = misses.value(int(what));
        // Empty names go before duplicates are dropped, so a kind that told only empty names still
        // gets its paragraph, with no list after it.
        names.removeAll(QString());
        names.removeDuplicates();
        return names.isEmpty() ? QString() : QLatin1Char('\n') + nameListText(names);
    };
    QStringList parts;
    // A paragraph appears whenever its key is present, even if every name under it was empty.
    if (misses.contains(int(What::Clip)))
        parts << tr("One or more clips could not be loaded. Maybe they have\nbeen deleted or "
                    "removed from their original position.\nBlank clips will be inserted into the "
                    "project") +
                     named(What::Clip);
    if (misses.contains(int(What::Transition)))
        parts << tr("These transitions are not installed. Blank ones keep their places, shown "
                    "as cuts, and the project keeps them:") +
                     named(What::Transition);
    if (misses.contains(int(What::Effect)))
        parts << tr("These effects are not installed. The project keeps them; they leave the "
                    "picture as it is:") +
                     named(What::Effect);
    if (misses.contains(int(What::StrayTransition)))
        parts << tr("These transitions lay where no two clips overlap and were left out:") +
                     named(What::StrayTransition);
    if (misses.contains(int(What::NotPlaced)))
        parts << tr("The project file makes these but places them on no track: they are left "
                    "out of the project, and saving it does not keep them:") +
                     named(What::NotPlaced);
    if (misses.contains(int(What::LostTransition)))
        parts << tr("These transitions led out of clips that were laid elsewhere, where they "
                    "found no clip to lead into, and were left out:") +
                     named(What::LostTransition);
    // %1 is filled with projectFormat before the names are appended, so a '%' inside a name never
    // reaches arg().
    if (misses.contains(int(What::FormatNotSet)))
        parts << tr("The project file does not say its frame size, frame rate or sound: the "
                    "project has the whole format of the first profile that agrees with the lines "
                    "it has, %1. The lines missing:")
                         .arg(projectFormat) +
                     named(What::FormatNotSet);
    if (misses.contains(int(What::MovedClip)))
        parts << tr("These clips were laid elsewhere than the file placed them, one after "
                    "another from the start as the storyboard holds them:") +
                     named(What::MovedClip);
    // A blank line separates the paragraphs; the order is the order of the checks above.
    return parts.join(QLatin1String("\n\n"));
}
