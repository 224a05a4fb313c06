// A data base file held open from the load of its group for as long as the
// loaded group lives. korvid-matrix import puts new files in place by
// renaming them over the old ones, so a held file stays, whole, the file
// that was loaded, whatever an import does meanwhile: every later read of
// the group (its species names, in the program and in the tool alike)
// reads the data base that was loaded, never a mixture of two.
#ifndef KORVID_DATABASE_HELD_FILE_H_
#define KORVID_DATABASE_HELD_FILE_H_

#include <string>

namespace korvid {

class HeldFile {
 public:
  // Takes `fd`, open for reading, and closes it when destroyed. `fileName`
  // is the name its errors give.
  HeldFile(int fd, std::string fileName);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  int fd() const { return fd_; }
  const std::string& fileName() const { return fileName_; }

 private:
  int fd_;
  std::string fileName_;
};

}  // namespace korvid

#endif  // KORVID_DATABASE_HELD_FILE_H_
