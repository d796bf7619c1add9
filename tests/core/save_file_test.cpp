// The whole-file writer: what it answers for each kind of target, and what it leaves on the
// disk then (the file new or as it was, never a copy beside it).
#include "core/SaveFile.h"

#include "support/FileRights.h"
#include "support/HeldRead.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace torvex {
namespace {

TEST(SaveFile, EachTargetIsWrittenWholeOrLeftAsItWasWithTheReason)
{
    // 250 characters: a name the file system takes, but not the copy's, some 20 longer.
    const QString lungo = QString(246, u'N') + QStringLiteral(".QVN");
    const struct {
        const char* caso;
        QString nome;
        const char* prima; // the file's content before; none where it did not exist
        bool soloLettura;
        SaveResult esito;
        bool altrui = false; // another user's file that anyone may write
        mode_t modo = 0666;  // its rights
    } casi[] = {
        {"a new file", QStringLiteral("NEW.QVN"), nullptr, false, SaveResult::Saved},
        {"an existing file", QStringLiteral("OLD.QVN"), "old", false, SaveResult::Saved},
        {"a new file of 250 characters", lungo, nullptr, false, SaveResult::NameTooLong},
        {"an existing file of 250 characters", lungo, "old", false, SaveResult::NameTooLong},
        {"a name longer than any file's", QString(300, u'N'), nullptr, false, SaveResult::NameTooLong},
        // Its folder would let a new file take its place: the file's own rights say no, to
        // root as well (0444: no write right for anyone).
        {"a read-only file in a writable folder", QStringLiteral("LOCKED.QVN"), "old", true, SaveResult::Failed},
        // Replaced, it stays its owner's: given to the writer, its owner could no longer save it.
        {"another user's file", QStringLiteral("THEIRS.QVN"), "old", false, SaveResult::Saved, true},
        // Its set-user-id and set-group-id bits, which a change of owner clears, come back.
        {"another user's set-id file", QStringLiteral("SETID.QVN"), "old", false, SaveResult::Saved, true, 06666},
    };
    // The other user: ids no account of the build machine is likely to have.
    constexpr uid_t AltroUtente = 4242;
    constexpr gid_t AltroGruppo = 4243;
    // Each case as an ordinary user and with the rights the tests run with (root's, on a
    // build machine), which override a file's own.
    for (const bool comeUtente : {true, false}) {
        SCOPED_TRACE(comeUtente ? "as a user" : "with the test's own rights");
        for (const auto& c : casi) {
            SCOPED_TRACE(c.caso);
            // Set-id bits go back on another's file only with the right to change it (root's).
            if (comeUtente && (c.modo & (S_ISUID | S_ISGID)) != 0)
                continue;
            test::TempProgramFolder cartella(false);
            const QString file = cartella.file(c.nome);
            if (c.prima) {
                cartella.write(c.nome, c.prima);
                ASSERT_TRUE(QFileInfo::exists(file));
            }
            if (c.soloLettura) {
                ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                            QFileDevice::ReadOther));
            }
            if (c.altrui) {
                // Only root may give a file away: elsewhere there is no such file to make.
                if (::chown(QFile::encodeName(file).constData(), AltroUtente, AltroGruppo) != 0)
                    continue;
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.modo), 0);
            }
            SaveResult esito = SaveResult::Failed;
            if (comeUtente) {
                test::ObeyFileRights obbedisco;
                esito = ScrivoFileIntero(file, "new");
            } else {
                esito = ScrivoFileIntero(file, "new");
            }
            EXPECT_EQ(esito, c.esito);
            const bool resta = c.prima || esito == SaveResult::Saved;
            EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      resta ? QStringList{c.nome} : QStringList{});
            if (resta) {
                EXPECT_EQ(cartella.read(c.nome), esito == SaveResult::Saved ? QByteArray("new") : QByteArray(c.prima));
            }
            if (c.altrui) {
                struct stat st{};
                ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
                EXPECT_EQ(st.st_uid, AltroUtente);
                EXPECT_EQ(st.st_gid, AltroGruppo);
                EXPECT_EQ(st.st_mode & 07777, c.modo);
            }
        }
    }
}

// Only a file's content is copied: a folder or a FIFO where the file was is refused at once (a
// FIFO opened to be read would wait for a writer for ever), and nothing is left beside the target.
TEST(SaveFile, OnlyAFileIsCopiedAndAFifoIsNeverWaitedOn)
{
    test::TempProgramFolder cartella(false);
    cartella.write(QStringLiteral("CARD.QVN"), "old");
    ASSERT_TRUE(QDir().mkpath(cartella.file(QStringLiteral("FOLDER"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(cartella.file(QStringLiteral("FIFO"))).constData(), 0600), 0);
    // Should the copy wait on the FIFO after all, a writer comes and goes in the end, so the
    // test reports it instead of hanging.
    std::atomic<bool> finito = false;
    std::atomic<bool> scattata = false;
    std::thread guardia([&] {
        for (int i = 0; i < 1000 && !finito; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finito) {
            scattata = true;
            ::close(::open(QFile::encodeName(cartella.file(QStringLiteral("FIFO"))).constData(),
                           O_WRONLY | O_NONBLOCK));
        }
    });
    const std::pair<const char*, int> casi[] = {{"FOLDER", EISDIR}, {"FIFO", EINVAL}};
    for (const auto& [nome, atteso] : casi) {
        SCOPED_TRACE(nome);
        QString copia;
        int errore = 0;
        EXPECT_FALSE(CopyBeside(cartella.file(QLatin1String(nome)), cartella.file(QStringLiteral("CARD.QVN")), copia,
                                errore));
        EXPECT_EQ(errore, atteso);
        EXPECT_EQ(copia, QString());
        EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"CARD.QVN"});
    }
    finito = true;
    guardia.join();
    EXPECT_FALSE(scattata) << "the copy waited on the FIFO until a writer came";
}

struct Proprieta {
    uid_t uid;
    gid_t gid;
    mode_t modo;
};

Proprieta proprietaDi(const QString& file)
{
    struct stat st{};
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// A set-id bit stands for its owner or group: on a copy that could not be given to them it
// would make the writer's own file (root's) run as the writer. Each bit comes back only with
// the owner or the group it belongs to, whichever way the file is replaced.
TEST(SaveFile, ASetIdBitComesBackOnlyWithTheOwnerOrGroupItBelongsTo)
{
    constexpr uid_t AltroUtente = 4242;
    constexpr gid_t AltroGruppo = 4243;
    const struct {
        const char* caso;
        gid_t gruppo;     // the file's group; its owner is AltroUtente
        bool cedo;        // the writer may give files away
        Proprieta attese; // the new file's
    } casi[] = {
        {"given back", AltroGruppo, true, {AltroUtente, AltroGruppo, 06755}},
        // Root that may not give a file away: the copy stays root's, in the file's group when
        // it is root's own.
        {"only the group kept", 0, false, {0, 0, 02755}},
        {"neither kept", AltroGruppo, false, {0, 0, 0755}},
    };
    enum Via { IntegralWrite, CopyPutInPlace };
    for (const Via via : {IntegralWrite, CopyPutInPlace}) {
        SCOPED_TRACE(via == IntegralWrite ? "written whole" : "copied and put in place");
        for (const auto& c : casi) {
            SCOPED_TRACE(c.caso);
            test::TempProgramFolder cartella(false);
            cartella.write(QStringLiteral("SETID.QVN"), "old");
            cartella.write(QStringLiteral("NEW.QVN"), "new");
            const QString file = cartella.file(QStringLiteral("SETID.QVN"));
            // Only root may give a file away: elsewhere there is no such file to make.
            if (::getuid() != 0 || ::chown(QFile::encodeName(file).constData(), AltroUtente, c.gruppo) != 0)
                GTEST_SKIP() << "files cannot be given to another user here";
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 06755), 0);
            {
                std::optional<test::WithoutCapabilities> senzaCessione;
                if (!c.cedo)
                    senzaCessione.emplace(std::initializer_list<int>{CAP_CHOWN});
                if (via == IntegralWrite) {
                    EXPECT_EQ(ScrivoFileIntero(file, "new"), SaveResult::Saved);
                } else {
                    QString copia;
                    int errore = 0;
                    ASSERT_TRUE(CopyBeside(cartella.file(QStringLiteral("NEW.QVN")), file, copia, errore));
                    EXPECT_TRUE(PutInPlace(copia, file));
                }
            }
            EXPECT_EQ(cartella.read(QStringLiteral("SETID.QVN")), "new");
            const Proprieta dopo = proprietaDi(file);
            EXPECT_EQ(dopo.uid, c.attese.uid);
            EXPECT_EQ(dopo.gid, c.attese.gid);
            EXPECT_EQ(dopo.modo, c.attese.modo) << std::oct << dopo.modo;
        }
    }
}

// Memory the kernel asks the test for when it is first read: a write() of it into a file stops
// inside the system call, the file open and being written, until the test hands the bytes over.
class HeldBuffer {
public:
    HeldBuffer()
    {
        const long pagina = ::sysconf(_SC_PAGESIZE);
        size_ = size_t(pagina);
        fd_ = int(::syscall(SYS_userfaultfd, O_CLOEXEC));
        if (fd_ < 0)
            return;
        uffdio_api api{UFFD_API, 0, 0};
        void* m = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (::ioctl(fd_, UFFDIO_API, &api) != 0 || m == MAP_FAILED)
            return;
        memoria_ = static_cast<char*>(m);
        uffdio_register reg{{quint64(quintptr(memoria_)), size_}, UFFDIO_REGISTER_MODE_MISSING, 0};
        pronto_ = ::ioctl(fd_, UFFDIO_REGISTER, &reg) == 0;
    }
    ~HeldBuffer()
    {
        if (memoria_)
            ::munmap(memoria_, size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    bool ready() const { return pronto_; }
    QByteArray bytes() const { return QByteArray::fromRawData(memoria_, qsizetype(size_)); }
    // True once something stopped reading the memory; a bound, not a timing: it fails the test
    // rather than hang it.
    bool waitForReader() const
    {
        pollfd p{fd_, POLLIN, 0};
        uffd_msg msg{};
        return ::poll(&p, 1, 20000) == 1 && ::read(fd_, &msg, sizeof msg) == sizeof msg &&
               msg.event == UFFD_EVENT_PAGEFAULT;
    }
    // Hands the reader `size` bytes of c.
    void release(char c)
    {
        const QByteArray pagina(qsizetype(size_), c);
        uffdio_copy copia{quint64(quintptr(memoria_)), quint64(quintptr(pagina.constData())), size_, 0, 0};
        ::ioctl(fd_, UFFDIO_COPY, &copia);
    }
    size_t size() const { return size_; }

private:
    int fd_ = -1;
    size_t size_ = 0;
    char* memoria_ = nullptr;
    bool pronto_ = false;
};

// A private file (a card of 0600) is never readable by others while its new content is
// written, whole or copied in from another file: the copy that takes its place has the file's
// owner and rights before it holds a byte of it. A copy for a file not there yet is its writer's
// alone until whole, then gets the user's usual rights.
TEST(SaveFile, APrivateFileStaysPrivateWhileItIsWritten)
{
    constexpr uid_t AltroUtente = 4242;
    constexpr gid_t AltroGruppo = 4243;
    const mode_t maschera = ::umask(0);
    ::umask(maschera);
    const struct {
        const char* caso;
        std::optional<mode_t> modo; // the file's; none: no file there yet
        bool altrui;                // the file is another user's (only root can make one)
        mode_t durante, dopo;       // the copy's rights while written, and the file's after
    } casi[] = {
        {"private", 0600, false, 0600, 0600},
        {"the group's", 0640, false, 0640, 0640},
        {"another user's", 0600, true, 0600, 0600},
        {"no file yet", std::nullopt, false, 0600, (0666 & ~maschera) | 0600},
    };
    enum Via { IntegralWrite, CopyPutInPlace };
    for (const Via via : {IntegralWrite, CopyPutInPlace}) {
        SCOPED_TRACE(via == IntegralWrite ? "written whole" : "copied and put in place");
        for (const auto& c : casi) {
            SCOPED_TRACE(c.caso);
            // A file written whole where there was none is made with the usual rights at once.
            if (via == IntegralWrite && !c.modo)
                continue;
            test::TempProgramFolder cartella(false);
            test::TempProgramFolder altrove(false);
            const QString file = cartella.file(QStringLiteral("CARD.QVN"));
            if (c.modo) {
                cartella.write(QStringLiteral("CARD.QVN"), "old");
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.modo), 0);
                // Only root may give a file away: elsewhere there is no such file to make.
                if (c.altrui && (::getuid() != 0 || ::chown(QFile::encodeName(file).constData(), AltroUtente,
                                                            AltroGruppo) != 0))
                    continue;
            }
            const Proprieta attese{c.altrui ? AltroUtente : ::geteuid(), c.altrui ? AltroGruppo : ::getegid(),
                                   c.durante};
            // The writer stops at its first look at the new content: the bytes to write, or the
            // file they are copied from.
            HeldBuffer dati;
            if (!dati.ready())
                GTEST_SKIP() << "no held memory here";
            altrove.write(QStringLiteral("NEW.QVN"), QByteArray(qsizetype(dati.size()), 'x'));
            const QString sorgente = altrove.file(QStringLiteral("NEW.QVN"));
            test::HeldRead lettura(sorgente);
            if (via == CopyPutInPlace && !lettura.ready()) {
                std::cout << "[  SKIPPED ] " << c.caso << ", copied: no held read here\n";
                continue;
            }
            bool scritto = false;
            std::thread scrittore([&] {
                if (via == IntegralWrite) {
                    scritto = ScrivoFileIntero(file, dati.bytes()) == SaveResult::Saved;
                } else {
                    QString copia;
                    int errore = 0;
                    scritto = CopyBeside(sorgente, file, copia, errore) && PutInPlace(copia, file);
                }
            });
            const bool fermo = via == IntegralWrite ? dati.waitForReader() : lettura.waitForReader();
            if (fermo) {
                const QStringList voci = QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
                EXPECT_EQ(voci.size(), c.modo ? 2 : 1) << voci.join(u' ').toStdString();
                for (const QString& nome : voci) {
                    SCOPED_TRACE(nome.toStdString());
                    const Proprieta viste = proprietaDi(cartella.file(nome));
                    EXPECT_EQ(viste.modo, attese.modo) << std::oct << viste.modo;
                    EXPECT_EQ(viste.uid, attese.uid);
                    EXPECT_EQ(viste.gid, attese.gid);
                }
            }
            dati.release('x');
            lettura.release();
            scrittore.join();
            ASSERT_TRUE(fermo) << "the writer never read its data";
            EXPECT_TRUE(scritto);
            EXPECT_EQ(cartella.read(QStringLiteral("CARD.QVN")), QByteArray(qsizetype(dati.size()), 'x'));
            EXPECT_EQ(proprietaDi(file).modo, c.dopo) << std::oct << proprietaDi(file).modo;
        }
    }
}

} // namespace
} // namespace torvex
