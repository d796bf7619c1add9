#pragma once
// One run at a time in a backup's folder on a medium that other installations of the program may
// use at the same moment: another account of this computer, another computer on the same share,
// or the same stick moved between computers. A backup replaces many files of the folder, so it
// excludes every other run there; restores and updates only read it, and run side by side, but
// never beside a backup.
//
// What keeps runs apart is a claim the medium itself keeps: a file made with an exclusive create,
// which whatever keeps the folder (the stick's own file system, an SMB, NFS or SSH server) grants
// to one client only, whatever computer or account asks. A system lock would not do: a lock
// taken through a user-space mount of a share is kept by that computer's kernel alone.
//
// The claim names the computer, the account, the program and when the run began. A claim whose
// run ended without clearing it (killed, a power cut, a computer that died, a medium pulled out
// so the run could not remove it) never blocks the folder for good. One made on this computer
// since it last started is judged by what can tell: a claim of this very process is alive while
// it is one of the process's live claims (the process runs on after such a run), so the next run
// there clears it at once; another process's claim is alive while its open-file-description
// lock is seen held, or else while that process runs and the medium's clock says the claim was
// renewed within StaleAfter. A claim of an earlier start of this computer is cleared at once,
// unless the medium's clock shows it renewed lately: then it is a clone's (another computer made
// from the same disk image, which shares its name and machine id). Any other claim is cleared
// once the medium's own clock says it has not been renewed for StaleAfter (a live run renews its
// claim every RenewEvery), or that its time is ahead of that clock by as much: a time ahead of
// the medium's clock proves no renewal (ahead by more than a minute, its age is unknown). The
// installer may clear one sooner, once the window has named its computer and its time (Clear).
//
// A reader that may not make a file in the folder (a read-only medium, a folder of another
// account, a full medium) reads it without a claim, as long as no live backup claims it; a live
// claim on the folder it cannot tell for a reader's (one still being written, or one it may not
// read) is waited for a moment, then taken for a backup's.
#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace torvex {

// The backup's claim on the folder, held for the whole backup; a reader holds it only for the
// instant it takes to put its own claim down. No backup is ever named so: no listing, restore or
// clean-up takes these files for one.
inline constexpr char MediumClaimName[] = ".torvex.claim";
// A reader's own claim: this prefix and a token of the run's own.
inline constexpr char MediumReaderPrefix[] = ".torvex.reader.";

// Who holds a claim, as its file says.
struct ClaimHolder {
    QString computer; // the computer's name, as it calls itself
    QString account;  // the account's name on that computer
    QString program;  // the program and its version
    QDateTime began;  // when the run began, by that computer's clock (UTC)
    bool backup = false;       // a backup's claim (a reader's otherwise)
    bool thisComputer = false; // made on this computer since it last started
    QString token;             // the run's own token: Clear removes only the claim it names
    // How long ago its run last wrote it, by the medium's own clock (a time ahead of that clock
    // by a minute at most counts as now); nullopt where that clock could not be read (a folder
    // this run may make no file in), or where the claim's time is further ahead of it.
    std::optional<std::chrono::seconds> renewedAgo;
    // The claim's time is more than a minute ahead of the medium's clock (the computer that wrote
    // it keeps another time): how long ago it was renewed is unknown.
    bool aheadOfMedium = false;

    // Renewed within two of its run's renewals, by the medium's clock: its run is alive, whatever
    // computer it runs on. Never so for a claim aheadOfMedium.
    bool renewedLately() const;
};

class MediumClaim {
public:
    enum class Kind {
        Exclusive, // a backup, which replaces what the folder holds
        Shared,    // a restore or an update, which only reads it
    };
    enum class State {
        Held,      // the claim is this run's until it is destroyed
        Busy,      // another live run holds the folder in a way that excludes this one: holder()
        Unclaimed, // a reader on a folder it may not write, with no live backup there: it reads
                   // without a claim
        Failed,    // the claim could not be made for another reason: error() is the errno
    };

    // A live claim is renewed this often, and one the medium's clock says has not been renewed
    // for StaleAfter (or whose time is ahead of that clock by StaleAfter) is taken for the claim
    // of a run that is gone.
    static constexpr std::chrono::seconds RenewEvery{30};
    static constexpr std::chrono::seconds StaleAfter{300};

    // Claims `folder` (an existing folder) for a run of `kind`, without waiting for another run
    // (a run only waits, two seconds at most, for a reader that is putting its own claim down).
    // Something other than a regular file in a claim's place (a FIFO, a link, a folder) is never
    // opened to wait on nor taken for no claim: Failed, with EINVAL, and strayEntry() names it.
    MediumClaim(const QString& folder, Kind kind);
    // Clears the claim (its own files only, known by its token) and stops renewing it. A claim
    // that cannot be removed now (its medium gone) is no live run's from here on: the next run
    // there clears it.
    ~MediumClaim();
    MediumClaim(const MediumClaim&) = delete;
    MediumClaim& operator=(const MediumClaim&) = delete;

    State state() const;
    bool held() const { return state() == State::Held; }
    bool busy() const { return state() == State::Busy; }
    // The run may go on: the claim is held, or a reader reads without one.
    bool mayRun() const { return state() == State::Held || state() == State::Unclaimed; }
    // Busy: the run whose claim excludes this one. Its fields are empty where the claim does not
    // say (one still being written, or one this account may not read).
    const ClaimHolder& holder() const;
    // Failed: why.
    int error() const;
    // Failed with EINVAL: the name, in the folder, of the entry in a claim's place that is no
    // file (for the installer to remove); empty otherwise.
    const QString& strayEntry() const;

    // Writes the claim's file again, so the medium stamps it with its own clock as renewed. The
    // claim renews itself every RenewEvery on a thread of its own; a test calls this instead.
    // A claim whose name holds no claim any more, or a claim read whole with another token
    // (another run judged it stale, or the installer cleared it), is never written again: it is
    // lost for good. A claim that cannot be opened, asked about or read this time (a share
    // dropping out: EIO, ESTALE, EACCES) is not written this round, and is not lost.
    void renew();

    // The claim is still this run's: its name in the folder still holds this run's token, read
    // afresh (one small file), and the renewal has not found it gone. Another run may have taken
    // the folder meanwhile: this computer slept past StaleAfter, or another computer's installer
    // cleared the claim. A name that cannot be looked at, opened or read (a share dropping out)
    // says nothing of the claim: true, and what the run does next there tells. False for a claim
    // never held.
    bool stillHeld() const;
    // Who holds the folder's backup claim now, as its file says; empty fields where there is
    // none, or none that names a run other than this one.
    ClaimHolder heldBy() const;

    // The installer's clearing of a claim the window named: removes the claim of `holder` in
    // `folder`, and only that one (a claim made since under the same name stays). False when it
    // could not be removed, or its name could not be looked at or read (it may still be there);
    // true when it is gone, whoever removed it.
    static bool Clear(const QString& folder, const ClaimHolder& holder);

    // How a run waits the short while a reader takes to put its claim down (a few
    // steps, about two seconds in all): a test passes its own step instead of the clock's;
    // nullptr sleeps.
    using Wait = void (*)(std::chrono::milliseconds);
    static void SetWaitForTests(Wait wait);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace torvex
