/*
 * Owns one descriptor; with copying deleted, only one destructor closes it.
 */
#include "database/held_file.h"

#include <unistd.h>

namespace korvid {

HeldFile::HeldFile(int fd, std::string fileName) : fd_(fd), fileName_(std::move(fileName)) {}

HeldFile::~HeldFile() { ::close(fd_); }

}  // namespace korvid
