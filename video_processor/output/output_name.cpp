/*
 * Builds output paths from a source's name, a suffix and, when needed, a number, taking the first
 * that is free. choose looks at the disk alone, while reserve also enters the name in a set shared
 * by the whole process, so two jobs cannot be given one name before either file exists. A
 * Reservation keeps its entry until it is destroyed, overwritten by a move or advanced.
 */
#include "video_processor/output/output_name.h"

#include "video_processor/output/path_set.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <utility>

namespace output_name {
namespace {

// File systems count a name's length in bytes of UTF-8 (Linux, macOS) or in
// UTF-16 units (Windows); 255 either way.
constexpr qsizetype NAME_LIMIT = 255;

const QString EXTENSION = QStringLiteral(".mp4");

// A Chinese character usually takes three bytes of UTF-8, so a hundred of them count 300 here but
// 100 on Windows.
qsizetype name_length(const QString& name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return name.toUtf8().size();
#endif
}

// The stem cut, on a character boundary, so that stem + tail fits the limit.
QString fitted_stem(const QString& stem, const QString& tail)
{
    if (name_length(stem + tail) <= NAME_LIMIT)
        return stem;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, stem);
    characters.toEnd();
    // With a tail of 10 and a stem of 300 ASCII letters, the cut goes back one letter at a time
    // from 299 to 245.
    while (characters.toPreviousBoundary() > 0) {
        const QString cut = stem.left(characters.position());
        if (name_length(cut + tail) <= NAME_LIMIT)
            return cut;
    }
    return {};
}

QString candidate(const QString& source_path, const QString& out_dir, const QString& suffix, int n)
{
    const QString dir = out_dir.isEmpty() ? QFileInfo(source_path).absolutePath() : out_dir;
    QString tail = suffix;
    // The number belongs to the tail, which is never cut, so long names that differ by number
    // alone stay distinct.
    if (n > 0)
        tail += QLatin1Char('_') + QString::number(n);
    tail += EXTENSION;
    return QDir(dir).filePath(fitted_stem(base_name(source_path), tail) + tail);
}

// A file, a folder, or even a dangling link holds the name.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, hence the second test.
    return info.exists() || info.isSymLink();
}

// The names the reservations of this process hold.
PathSet& held_names()
{
    static PathSet names;
    return names;
}

// The first name neither on disk nor held, now held.
QString first_free(const QString& source_path, const QString& out_dir, const QString& suffix)
{
    for (int n = 0;; ++n) {
        // Made absolute and cleaned, so that "a/../b" and "b" become the same entry in the set.
        const QString path = QDir::cleanPath(QFileInfo(candidate(source_path, out_dir, suffix, n)).absoluteFilePath());
        // The disk is checked first, so a name found there is not left behind in the set. The
        // insert fails for a name already held, and the next number is tried.
        if (!taken(path) && held_names().insert(path))
            return path;
    }
}

}  // namespace

QString base_name(const QString& source_path)
{
    const QString component = QFileInfo(source_path).fileName();
    qsizetype lead = 0;
    while (lead < component.size() && component.at(lead) == QLatin1Char('.'))
        ++lead;
    // Leading dots do not start an extension: ".hidden" stays whole, "..a.wav" gives "..a" and
    // "a.tar.gz" gives "a.tar".
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    return dot > lead ? component.left(dot) : component;
}

bool looks_like_output(const QString& path)
{
    // By hand, not by a regular expression: the Windows build's tests hung
    // under Wine matching one.
    QStringView name(path);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    if (name.contains(RESTORED_SUFFIX))
        return true;
    if (!name.endsWith(EXTENSION, Qt::CaseInsensitive))
        return false;
    name.chop(EXTENSION.size());
    qsizetype digits = 0;
    // isDigit() also accepts other scripts' digits, which the numbering never writes, hence the
    // ASCII test.
    while (digits < name.size() && name.at(name.size() - 1 - digits).isDigit() &&
           name.at(name.size() - 1 - digits).unicode() < 128)
        ++digits;
    // For a name ending in "_12.mp4", two digits are counted and three characters go. The size
    // test keeps the index in range when the name is all digits.
    if (digits > 0 && digits < name.size() && name.at(name.size() - 1 - digits) == u'_')
        name.chop(digits + 1);
    return name.endsWith(PROCESSED_SUFFIX, Qt::CaseInsensitive);
}

QString choose(const QString& source_path, const QString& out_dir, const QString& suffix)
{
    for (int n = 0;; ++n) {
        const QString path = candidate(source_path, out_dir, suffix, n);
        if (!taken(path))
            return path;
    }
}

Reservation::Reservation() = default;

Reservation::~Reservation() { _release(); }

// The source's path is emptied, so its destructor does not free the name that now belongs here.
Reservation::Reservation(Reservation&& other) noexcept
    : source_path_(std::move(other.source_path_)), out_dir_(std::move(other.out_dir_)),
      suffix_(std::move(other.suffix_)), path_(std::exchange(other.path_, QString()))
{
}

Reservation& Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        _release();
        source_path_ = std::move(other.source_path_);
        out_dir_ = std::move(other.out_dir_);
        suffix_ = std::move(other.suffix_);
        path_ = std::exchange(other.path_, QString());
    }
    return *this;
}

void Reservation::advance()
{
    // Let go before the search, which starts again without a number: the old name can be picked
    // again if nothing is on disk there.
    held_names().remove(path_);
    path_ = first_free(source_path_, out_dir_, suffix_);
}

void Reservation::_release()
{
    if (path_.isEmpty())
        return;
    held_names().remove(std::exchange(path_, QString()));
}

Reservation reserve(const QString& source_path, const QString& out_dir, const QString& suffix)
{
    Reservation reservation;
    reservation.source_path_ = source_path;
    reservation.out_dir_ = out_dir;
    reservation.suffix_ = suffix;
    reservation.path_ = first_free(source_path, out_dir, suffix);
    return reservation;
}

}  // namespace output_name
