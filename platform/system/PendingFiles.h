#pragma once

#include "platform/system/FileIdentity.h"
#include "platform/system/RecordingRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Output files written under temporary names beside their targets.
namespace platform {

/// The files of one output in the making. Each is written under a pending name in its target
/// folder ("<name>.part", else "<name>.2.part" and on) and takes its name only when the whole
/// output succeeded, so that a failed or abandoned output leaves nothing that looks finished
/// (and a file already standing under the name stays until it is replaced). A target that
/// exists and is not a regular file (a device, a FIFO, a symbolic link) and may be replaced is
/// written in place and never renamed or removed.
///
/// A pending name is one that no file had: it is created exclusively, so that no file of the
/// user's is ever written, renamed or removed as pending. Each pending file is locked while its
/// output lives and recorded in the state folder ("pending/"), so that what a crashed output
/// left behind is told from a file the user made: the next output to the same target replaces
/// such a leftover (unless the output was made with `Leftover::Kept`), and passes over any other
/// file, a live output's included, to the next pending name; `removeLeftovers` takes away every
/// such leftover at once.
///
/// Publishing never replaces a file that was not there when the file was added: a target may be
/// replaced only while it still holds the very file that stood there then (the one the caller
/// was told about), which is checked at the rename itself. Any other file under a target stays,
/// and the output takes a free name beside it.
/// Thread-safety: one thread at a time; separate objects (in one process or several) may write
/// to the same targets.
/// How a rename that may not replace a file ended: done, the name held by another file, or
/// failed (`errno` says why).
enum class RenameOutcome { Done, Taken, Failed };

class PendingFiles {
public:
    /// What a crashed output leaves for the next one to the same target.
    enum class Leftover {
        Replaceable, ///< an output that can be made again: its leftovers are replaced
        Kept,        ///< a recording that cannot: its leftovers stay for the user to rescue
    };
    /// What a file does when a file already stands under its target name as it is published.
    enum class Taken {
        Replace,  ///< the file replaces the file that stood at the target when it was added (the
                  ///< caller was told it may be replaced); any other takes a free name as below
        FreeName, ///< the file takes the first free name of "<stem> (2)<ext>", "<stem> (3)<ext>"
    };

    PendingFiles() = default;
    /// Removes whatever was neither published nor discarded.
    ~PendingFiles();
    PendingFiles(const PendingFiles&) = delete;
    PendingFiles& operator=(const PendingFiles&) = delete;

    /// How the files added from now on are recorded (`Leftover::Replaceable` at first).
    void setLeftover(Leftover leftover) { m_leftover = leftover; }
    /// What stopped the recording the files hold (an errno such as ENOSPC; 0: none), kept in
    /// their records (`Leftover::Kept`) with how their writer left them, for the next start to
    /// tell.
    void setStopError(int error) { m_end.stopError = error; }
    /// The path to write under for the file that becomes `target`: a new pending file, or the
    /// target itself when it may be replaced and is not a regular file. Empty, with `errno` set,
    /// when no pending file can be created (the folder cannot be written, no free pending name).
    std::string add(const std::string& target, Taken taken = Taken::Replace);
    /// The target of the `index`-th file (from 0) of a run named after its first file `first`.
    using RunNames = std::function<std::string(const std::string& first, size_t index)>;
    /// Makes the files one run of `names`: each file's target must be `names(first target,
    /// index)`. Published, the run keeps one pattern: when a name of the run is taken by a file
    /// that file may not replace, the whole run takes the names of the first free name of its
    /// first file ("<stem> (2)<ext>", ...) together.
    void setRun(RunNames names) { m_run = std::move(names); }

    /// Gives every file its name, in the order they were added (`place`, then `commit`). False
    /// when one cannot be renamed: then every file is removed, those already renamed included,
    /// and each target they replaced is back as it was; a recording's files
    /// (`Leftover::Kept`) are kept instead (`keep`), their records saying that they could not
    /// be named and why.
    bool publish();
    /// Gives every file its name as `publish` does, but keeps each target it replaced aside
    /// until `commit`; `discard` instead takes the files away again and puts the targets back,
    /// so that files published in two steps (segments, then the list that names them) end all
    /// new or all old. False as for `publish` (everything is removed then).
    bool place();
    /// Ends a successful `place`: the replaced targets go, and `published` names the files. The
    /// records of a recording's files (`Leftover::Kept`) stay, saying that they were named, until
    /// the caller lets them go once it has listed the recording (`recorded`, then
    /// `forgetKeptLeftover`): a process ended before that leaves the recording for the next
    /// start to list (`publishKeptLeftovers`). Every other file's record goes.
    void commit();
    /// Removes every file (after `place`: takes the placed files away and puts back what they
    /// replaced, or beside a file that came under the name since, under a free name).
    void discard();
    /// Leaves every file under its pending name with its record, its lock released: a
    /// recording's (`Leftover::Kept`) is then the next start's to complete and name
    /// (`publishKeptLeftovers`), its records saying that it could not be closed and why
    /// (`closeError`, an errno; 0: not known). Not after a successful `place`.
    void keep(int closeError = 0);
    /// The pending names the last `keep` left, in the order the files were added.
    const std::vector<std::string>& kept() const { return m_kept; }
    /// The names the files of the last successful `publish` (or of a `place` not discarded)
    /// took, in the order they were added.
    const std::vector<std::string>& published() const { return m_published; }
    /// The pending names whose records the last `commit` of a recording's files left for the
    /// caller to let go (`forgetKeptLeftover`) once it has listed the recording; empty for any
    /// other output.
    const std::vector<std::string>& recorded() const { return m_recorded; }
    /// The names the last `publish` or `place` found held by files it may not replace, so that
    /// its files took free names beside them: the files' own names (a run's names of its first
    /// try), each once, in the order found.
    const std::vector<std::string>& passedOver() const { return m_passedOver; }

    /// The `n`-th name (from 2) a file takes under `Taken::FreeName` when `target` is taken:
    /// "<stem> (n)<ext>" (a name's leading dot starts no extension).
    static std::string freeName(const std::string& target, int n);
    /// Renames `from` to the first of `target` and its free names that nothing stands under,
    /// never replacing a file; `name` is the name taken. False when no rename succeeded.
    static bool moveToFreeName(const std::string& from, const std::string& target,
                               std::string& name);
    /// Removes every leftover of a crashed output that the records in the state folder prove
    /// the program's (a `Leftover::Replaceable` pending file still the file recorded and locked
    /// by no live output) with its record, and the records of such pending files that are gone
    /// from a folder that is there. Nothing else is touched (a recording's records are
    /// `publishKeptLeftovers`'s). The number of files removed.
    static int removeLeftovers();
    /// What `prepare` of `publishKeptLeftovers` found in a recording.
    enum class Prepared {
        Ready,  ///< it holds a recording, ready to take its name
        Empty,  ///< it holds nothing of a recording: it goes
        Failed, ///< it could not be made ready (`why` says why): it stays as it is
    };
    /// One recording `publishKeptLeftovers` found: its pending name, and the name it took or, when
    /// it could not take one, why (it then stays under its pending name with its record, for the
    /// next run to try again; `prepared` when `prepare` made it ready and only its name could
    /// not be given).
    struct KeptLeftover {
        std::string pending;
        std::string name;
        std::string error;
        bool prepared = false;
        /// How the recording's writer left it, as its record says.
        RecordingEnd end;
    };
    /// Gives its name to every recording whose process ended before it was complete (a
    /// `Leftover::Kept` pending file still the file recorded and locked by no live output):
    /// each is handed to `prepare` under its pending name first, so that a run stopped part way
    /// prepares it again; then it takes its target's name, or the first free name beside it,
    /// never replacing a file. Its record stays until the caller has listed the recording and
    /// lets it go (`forgetKeptLeftover`): a run stopped before that finds the recording under
    /// its name (by the identity its record holds) and gives it again, named. One that holds
    /// nothing of a recording (`Prepared::Empty`) is removed with its record instead; one that
    /// could not be prepared (`Prepared::Failed`), opened or renamed stays as it is, recorded.
    /// A record whose recording is found nowhere, in a folder that is there, goes. Every
    /// recording but those removed, in no particular order.
    using Prepare = std::function<Prepared(const std::string& pending, std::string& why)>;
    static std::vector<KeptLeftover> publishKeptLeftovers(const Prepare& prepare);
    /// Lets the record of the recording `pending` (a `KeptLeftover::pending` that took its name)
    /// go: it is the user's file from now on, and no later run gives it again.
    static void forgetKeptLeftover(const std::string& pending);

private:
    struct File {
        std::string target;
        std::string temporary; // empty: written in place
        Taken taken = Taken::Replace;
        std::optional<FileIdentity> agreed; // the regular file at the target when added
        int lock = -1;                      // holds the pending file's lock while the output lives
    };
    /// One file given its name by `place`, until `commit` or `undo`.
    struct Placed {
        enum class Aside {
            None,      ///< nothing was replaced
            Exchanged, ///< the replaced target lies under the file's pending name
            Moved,     ///< the replaced target lies under `backup`
        };
        size_t file = 0;
        std::string name;
        Aside aside = Aside::None;
        std::string backup;
    };
    RenameOutcome placeAt(size_t index, const std::string& name, bool mayReplace);
    /// Takes the placed files from `from` on back to their pending names, last first, and puts
    /// back what they replaced; false when one could not be taken back. A file that came under a
    /// placed file's name since is never moved or removed: what the placed file replaced then
    /// takes a free name beside it.
    bool undo(size_t from);
    /// Names the files `from` to `to` (past the last) as one run of `m_run` after the first's
    /// target or, taken, after each of its free names in turn; a name taken part way takes the
    /// attempt's files back to their pending names first. One file is a run of one.
    bool placeRun(size_t from, size_t to);
    bool ownsFileAt(const File& file, const std::string& path) const;
    void release(File& file);
    /// `keep` with the records of a recording saying `stage` and `error`.
    void keepAs(RecordingEnd::Stage stage, int error);
    /// Writes the records of the files still held anew, with `m_end`.
    void rewriteRecords();

    Leftover m_leftover = Leftover::Replaceable;
    RunNames m_run;
    std::vector<File> m_files;
    std::vector<Placed> m_placed;
    bool m_holding = false; // `place` succeeded and `commit` is owed
    std::vector<std::string> m_published;
    std::vector<std::string> m_passedOver;
    std::vector<std::string> m_kept;
    std::vector<std::string> m_recorded;
    RecordingEnd m_end; // what a recording's records say of how it ended
};

} // namespace platform
