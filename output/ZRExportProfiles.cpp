/*
 * Keeps the list of export profiles: a fixed set of built-in presets, followed by user profiles
 * read from a settings file, followed by copies derived at run time. The built-ins come from a
 * static table and are appended in table order, so each one's list position is its row in that
 * table. readProfiles takes profile names from numbered keys in a list group and then reads each
 * profile from a group of the same name. writeProfiles writes every saved profile back the same
 * way and renumbers the keys. Because a user profile's name is also its settings group,
 * readProfiles, derive and rename keep names distinct ignoring case and away from reserved groups.
 */
#include "output/ZRExportProfiles.h"

#include "common/config/QConfig.h"

#include <QSet>

namespace {

// One row of the built-in table. Each field goes unchanged into the ExportProfile field of the
// same name through addBuiltInProfile, and formatId holds an exportformat constant.
struct BuiltIn {
    const char* name;
    const char* videoCodec;
    const char* audioCodec;
    int width, height;
    double fps;
    int sampleRate, channels, formatId;
};

// The row order is the list order, and the view's profile box shows items in that order. More rows
// than kBuiltInCount fail to compile.
constexpr BuiltIn kBuiltIns[ZRExportProfiles::kBuiltInCount] = {
    {"AVI", "Cinepak Codec by Radius", "PCM", 320, 200, 30.0, 22050, 2, exportformat::kAvi},
    {"DV-AVI PAL", "DV", "DV", 720, 576, 25.0, 48000, 2, exportformat::kAviDvMultifile},
    {"DV-AVI NTSC", "DV", "DV", 720, 480, 29.97, 48000, 2, exportformat::kAviDvMultifile},
    {"MPEG-I VCD PAL", "MPEG-I Video", "Audio Layer II", 352, 288, 25.0, 44100, 2,
     exportformat::kMpegVcd},
    {"MPEG-I VCD NTSC", "MPEG-I Video", "Audio Layer II", 352, 240, 29.97, 44100, 2,
     exportformat::kMpegVcd},
    {"MPEG-II S-VCD PAL", "MPEG-II Video", "Audio Layer II", 480, 576, 25.0, 44100, 2,
     exportformat::kMpegSvcd},
    {"MPEG-II S-VCD NTSC", "MPEG-II Video", "Audio Layer II", 480, 480, 29.97, 44100, 2,
     exportformat::kMpegSvcd},
    {"MPEG-II DVD PAL", "MPEG-II Video", "AC-3", 720, 576, 25.0, 48000, 2,
     exportformat::kMpegDvd},
    {"MPEG-II DVD NTSC", "MPEG-II Video", "AC-3", 720, 480, 29.97, 48000, 2,
     exportformat::kMpegDvd},
};

// Groups the program keeps for itself: a profile of such a name would write its keys into them.
constexpr const char* kReservedGroups[] = {ZRExportProfiles::kListGroup, "General Settings"};

// Matches ignoring case, so "general settings" is reserved as well as "General Settings".
bool isReserved(const QString& name) {
    for (const char* group : kReservedGroups)
        if (name.compare(QLatin1String(group), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Index 3 gives the prefix followed by "3". writeProfiles numbers the keys from 0 without gaps.
QString nameKey(int index) {
    return QLatin1String(ZRExportProfiles::kNameKeyPrefix) + QString::number(index);
}

} // namespace

// Every row is appended with saved false, so writeProfiles never writes a built-in to the file.
void ZRExportProfiles::createBuiltInProfiles() {
    for (const BuiltIn& p : kBuiltIns)
        addBuiltInProfile(QLatin1String(p.name), QLatin1String(p.videoCodec),
                          QLatin1String(p.audioCodec), p.width, p.height, p.fps, p.sampleRate,
                          p.channels, p.formatId, false);
}

// Builds the profile field by field and appends it. Unlike readProfiles and derive, it checks the
// name against nothing, and a saved value of true would make writeProfiles store it.
void ZRExportProfiles::addBuiltInProfile(const QString& name, const QString& videoCodec,
                                         const QString& audioCodec, int width, int height,
                                         double fps, int sampleRate, int channels, int formatId,
                                         bool saved) {
    ExportProfile p;
    p.name = name;
    p.videoCodec = videoCodec;
    p.audioCodec = audioCodec;
    p.width = width;
    p.height = height;
    p.fps = fps;
    p.sampleRate = sampleRate;
    p.channels = channels;
    p.formatId = formatId;
    p.saved = saved;
    m_profiles.push_back(std::move(p));
}

// Works in two passes: it collects the usable names from the list group, then reads each profile's
// own group. It returns how many profiles it appended and leaves the list group current.
int ZRExportProfiles::readProfiles(QConfig& config) {
    config.setGroup(QLatin1String(kListGroup));
    const int count = config.readNumEntry(QLatin1String(kCountKey), 0);
    // The count is only an upper bound: a hand-edited or broken file may claim any number, and
    // the loop must end with the keys that are really there.
    QSet<QString> listed;
    // Seeding the set with the names already in the list makes a file entry such as "avi" lose to
    // the built-in "AVI".
    for (const ExportProfile& p : m_profiles)
        listed.insert(p.name.toCaseFolded());
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        const QString key = nameKey(i);
        // Reading stops at the first missing key, so keys numbered after a gap are never read.
        if (!config.hasKey(key)) break;
        const QString name = config.readEntry(key);
        // An empty, reserved or already listed name is skipped without ending the loop. Because
        // the set grows as names are accepted, a later "foo" after "Foo" is dropped too.
        if (name.isEmpty() || isReserved(name) || listed.contains(name.toCaseFolded())) continue;
        listed.insert(name.toCaseFolded());
        names.push_back(name);
    }
    for (const QString& name : names) {
        config.setGroup(name);
        ExportProfile p;
        p.name = name;
        // A key missing from a profile's group gives an empty codec or a zero number.
        p.videoCodec = config.readEntry(QLatin1String(kVideoCodecKey), QString());
        p.audioCodec = config.readEntry(QLatin1String(kAudioCodecKey), QString());
        p.width = config.readNumEntry(QLatin1String(kWidthKey), 0);
        p.height = config.readNumEntry(QLatin1String(kHeightKey), 0);
        p.formatId = config.readNumEntry(QLatin1String(kFormatIdKey), 0);
        p.sampleRate = config.readNumEntry(QLatin1String(kSampleRateKey), 0);
        p.channels = config.readNumEntry(QLatin1String(kChannelsKey), 0);
        p.fps = config.readDoubleNumEntry(QLatin1String(kFpsKey), 0.0);
        // Profiles from the file count as user-made and saved, so the page lets them be edited and
        // deleted, and the next write keeps them.
        p.userMade = true;
        p.saved = true;
        m_profiles.push_back(std::move(p));
    }
    // Puts the list group back, as it was after the count was read.
    config.setGroup(QLatin1String(kListGroup));
    return int(names.size());
}

// Only saved profiles are written, and the name keys count only those. For example, saved profiles
// at list positions 2 and 5 become name keys 0 and 1. The count is written after all of them, and
// the result is that of writeFile.
bool ZRExportProfiles::writeProfiles(QConfig& config) const {
    int written = 0;
    for (const ExportProfile& p : m_profiles) {
        // Built-ins and derived copies not yet saved are passed over.
        if (!p.saved) continue;
        config.setGroup(QLatin1String(kListGroup));
        config.writeEntry(nameKey(written), p.name);
        config.setGroup(p.name);
        config.writeEntry(QLatin1String(kFormatIdKey), p.formatId);
        config.writeEntry(QLatin1String(kWidthKey), p.width);
        config.writeEntry(QLatin1String(kHeightKey), p.height);
        config.writeEntry(QLatin1String(kVideoCodecKey), p.videoCodec);
        config.writeEntry(QLatin1String(kAudioCodecKey), p.audioCodec);
        config.writeEntry(QLatin1String(kFpsKey), p.fps);
        config.writeEntry(QLatin1String(kSampleRateKey), p.sampleRate);
        config.writeEntry(QLatin1String(kChannelsKey), p.channels);
        ++written;
    }
    config.setGroup(QLatin1String(kListGroup));
    config.writeEntry(QLatin1String(kCountKey), written);
    return config.writeFile();
}

// Exact, case-sensitive match on the first profile with the name; -1 when there is none.
int ZRExportProfiles::indexOf(const QString& name) const {
    for (int i = 0; i < size(); ++i)
        if (at(i).name == name) return i;
    return -1;
}

// Finds a name ignoring case. derivedName and rename use it to keep names distinct.
int ZRExportProfiles::indexOfIgnoringCase(const QString& name) const {
    for (int i = 0; i < size(); ++i)
        if (at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// With prefix "User Profile:" and name "AVI", it tries "User Profile: AVI", then "User Profile:
// AVI (2)", "(3)" and so on until no profile has the name in any case.
QString ZRExportProfiles::derivedName(const QString& prefix, const QString& name) const {
    const QString base = prefix + QLatin1Char(' ') + name;
    QString candidate = base;
    for (int n = 2; indexOfIgnoringCase(candidate) >= 0; ++n)
        candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    return candidate;
}

// Appends a copy of every setting under a new unique name, marked user-made and not saved, and
// returns its index (the last one). An index outside the list gives -1 and adds nothing.
int ZRExportProfiles::derive(int index, const QString& prefix) {
    if (index < 0 || index >= size()) return -1;
    ExportProfile copy = at(index);
    copy.name = derivedName(prefix, copy.name);
    copy.userMade = true;
    copy.saved = false;
    m_profiles.push_back(std::move(copy));
    return size() - 1;
}

// The checks run in order, and the first one that fails decides the result. Only a user-made
// profile can be renamed.
ZRExportProfiles::Rename ZRExportProfiles::rename(int index, const QString& name,
                                                  const QConfig* config) {
    if (index < 0 || index >= size() || !at(index).userMade) return Rename::NotUserMade;
    // The settings file strips outer white space when it reads a value back.
    const QString trimmed = name.trimmed();
    // A name of white space alone trims to empty.
    if (trimmed.isEmpty()) return Rename::Blank;
    // The name is stored as a value and also as a group name. A line break or ']' in it gives
    // BadCharacter.
    if (trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r')) ||
        trimmed.contains(QLatin1Char(']')))
        return Rename::BadCharacter;
    // The profile's own index is allowed, so a change of case alone gets past this check.
    const int other = indexOfIgnoringCase(trimmed);
    if (other >= 0 && other != index) return Rename::Listed;
    // A new name that differs only in case keeps the profile's own group, so the reserved-group
    // and file-group checks are skipped for it. A null config skips the file check.
    const bool ownGroup = trimmed.compare(at(index).name, Qt::CaseInsensitive) == 0;
    if (!ownGroup && (isReserved(trimmed) || (config && config->entryIterator(trimmed))))
        return Rename::ExistingGroup;
    // The trimmed name is stored; the file changes only at the next writeProfiles.
    at(index).name = trimmed;
    return Rename::Renamed;
}

// Every later profile moves down one index; the settings file is untouched until the next write.
bool ZRExportProfiles::remove(int index) {
    if (index < 0 || index >= size()) return false;
    m_profiles.erase(m_profiles.begin() + index);
    return true;
}
