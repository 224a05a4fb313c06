#include "platform/line_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "platform/cp437.h"
#include "platform/run_time_error.h"

namespace korvid {
namespace {

// The line-printer driver offers no poll(), so a busy printer is asked
// again after a short sleep.
constexpr std::chrono::milliseconds kRetryInterval{20};

// A FIFO is opened as a device is: without a reader the open fails at once.
constexpr int kDeviceOpenFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// The path opened is the resolved one: its last part is no link.
constexpr int kFileOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
constexpr int kMaxLinksFollowed = 40;

bool noDeviceBehind(int error) { return error == ENOENT || error == ENXIO || error == ENODEV; }

ErrorCode deviceWriteError(int error) {
  if (error == ENOSPC) return ErrorCode::outOfPaper;
  if (error == EIO)
    return ErrorCode::deviceFault;  // the driver's report of an off-line or failing printer
  if (noDeviceBehind(error)) return ErrorCode::deviceUnavailable;
  return ErrorCode::deviceIoError;
}

// Which drivers answer LPGETSTATUS, and in which form. Other devices are not
// sent the ioctl at all.
std::optional<StatusSource> statusSourceOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return std::nullopt;
  if (major(info.st_rdev) == LP_MAJOR) return StatusSource::parallelPort;
  if (major(info.st_rdev) == USB_CHAR_MAJOR) return StatusSource::usbPrinter;
  return std::nullopt;
}

uint8_t readStatus(int fd) {
  std::optional<StatusSource> source = statusSourceOf(fd);
  int lpStatus = 0;
  if (!source || ioctl(fd, LPGETSTATUS, &lpStatus) != 0)
    return kPrinterNotBusy;  // no status to read: ready
  return adapterStatus(lpStatus, *source);
}

// The absolute path with its symbolic links resolved as far as it exists; a
// link whose target does not exist is followed to that target.
std::string resolvedPath(const std::string& spelled) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::absolute(spelled, error);
  if (error) path = spelled;  // no current directory: as spelled
  for (int hop = 0; hop < kMaxLinksFollowed && fs::is_symlink(path, error); ++hop) {
    fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path.string() : resolved.string();
}

}  // namespace

uint8_t adapterStatus(int lpStatus, StatusSource source) {
  uint8_t status = 0;
  switch (source) {
    case StatusSource::parallelPort:
      // The status register as the PC adapter has it: LP_PBUSY is the
      // inverted busy line, set when the printer can take data.
      if (lpStatus & LP_PBUSY) status |= kPrinterNotBusy;
      break;
    case StatusSource::usbPrinter:
      // A USB printer's port status has no busy line: it can take data when
      // it is selected and reports no error (LP_PERRORP is active low).
      if ((lpStatus & LP_PSELECD) && (lpStatus & LP_PERRORP)) status |= kPrinterNotBusy;
      break;
  }
  if (lpStatus & LP_POUTPA) status |= kPrinterPaperEnd;
  return status;
}

LinePrinter::LinePrinter(std::string_view setting, DataBaseFileTest isDataBaseFile,
                         std::chrono::milliseconds timeout)
    : path_(setting.empty() ? kFirstParallelPrinter : setting),
      isDataBaseFile_(std::move(isDataBaseFile)),
      timeout_(timeout) {}

LinePrinter::~LinePrinter() {
  if (fd_ >= 0) close(fd_);
}

LinePrinter::Kind LinePrinter::kind(std::string* target) const {
  const std::string resolved = resolvedPath(path_);
  if (target != nullptr) *target = resolved;
  if (isDataBaseFile_ && isDataBaseFile_(resolved)) return Kind::dataBaseFile;
  struct stat info;
  if (stat(resolved.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode)) return Kind::device;
    if (S_ISFIFO(info.st_mode)) return Kind::fifo;
    if (S_ISREG(info.st_mode)) return Kind::file;
    return Kind::absent;  // a directory, a socket, ...: nothing to print on
  }
  // A missing device node is a printer that is not there (never a file made
  // in its place); any other missing path is a file still to be made.
  if (errno != ENOENT || resolved.starts_with("/dev/")) return Kind::absent;
  return Kind::file;
}

bool LinePrinter::adapterPresent() {
  if (fd_ >= 0) return true;
  std::string target;
  switch (kind(&target)) {
    case Kind::absent:
    case Kind::dataBaseFile: return false;
    case Kind::fifo:
    case Kind::file: return true;
    case Kind::device: break;
  }
  // A device node may stand without a printer port behind it.
  int fd = ::open(target.c_str(), kDeviceOpenFlags);
  if (fd < 0) return !noDeviceBehind(errno);
  close(fd);
  return true;
}

PrinterAbsence LinePrinter::absence() const {
  return fd_ < 0 && kind() == Kind::dataBaseFile ? PrinterAbsence::dataBaseFile
                                                 : PrinterAbsence::noAdapter;
}

uint8_t LinePrinter::status() {
  if (fd_ >= 0) return openKind_ == Kind::device ? readStatus(fd_) : kPrinterNotBusy;
  std::string target;
  Kind now = kind(&target);
  if (now != Kind::device && now != Kind::fifo) return kPrinterNotBusy;
  // The line-printer driver admits one opener at a time: a printer that
  // cannot be opened now is in use elsewhere (or barred to us), so busy. A
  // FIFO that nothing reads cannot be opened either: not ready until a
  // reader comes. A FIFO opened is kept open, since its reader would see
  // the end of its input when the last writer closes.
  int fd = ::open(target.c_str(), kDeviceOpenFlags);
  if (fd < 0) return 0;
  if (now == Kind::fifo) {
    fd_ = fd;
    openKind_ = now;
    return kPrinterNotBusy;
  }
  uint8_t status = readStatus(fd);
  close(fd);
  return status;
}

void LinePrinter::open() {
  std::string target;
  Kind now = kind(&target);
  if (now == Kind::device)
    fd_ = ::open(target.c_str(), kDeviceOpenFlags);
  else if (now == Kind::fifo)
    fd_ = openFifoWaiting(target);
  else if (now == Kind::file)
    fd_ = ::open(target.c_str(), kFileOpenFlags, 0666);
  if (fd_ < 0) throw RunTimeError::ofDevice(ErrorCode::deviceUnavailable, path_);
  openKind_ = now;
}

int LinePrinter::openFifoWaiting(const std::string& fifo) const {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    int fd = ::open(fifo.c_str(), kDeviceOpenFlags);
    if (fd >= 0 || errno != ENXIO) return fd;  // ENXIO: nothing reads it
    if (std::chrono::steady_clock::now() >= deadline) throw RunTimeError::ofDevice(ErrorCode::deviceTimeout, path_);
    whileWaiting();
    std::this_thread::sleep_for(kRetryInterval);
  }
}

void LinePrinter::send(std::string_view bytes) {
  if (fd_ < 0) open();
  switch (openKind_) {
    case Kind::device: writeWaiting(bytes); break;
    case Kind::fifo: writeWaiting(printerTextToUtf8(bytes)); break;
    default: writeToFile(printerTextToUtf8(bytes)); break;
  }
}

void LinePrinter::writeWaiting(std::string_view bytes) {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      deadline = std::chrono::steady_clock::now() + timeout_;
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      if (std::chrono::steady_clock::now() >= deadline)
        throw RunTimeError::ofDevice(ErrorCode::deviceTimeout, path_);
      whileWaiting();
      std::this_thread::sleep_for(kRetryInterval);
      continue;
    }
    throw RunTimeError::ofDevice(deviceWriteError(errno), path_);
  }
}

void LinePrinter::writeToFile(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    throw RunTimeError::ofDevice(ErrorCode::deviceIoError, path_);
  }
}

}  // namespace korvid
