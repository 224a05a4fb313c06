// The three standard descriptors of the process.
#ifndef KORVID_PLATFORM_STANDARD_STREAMS_H_
#define KORVID_PLATFORM_STANDARD_STREAMS_H_

namespace korvid {

// What output to a closed standard descriptor does once /dev/null holds it:
// vanish, or fail as it did on the closed descriptor (/dev/null opened for
// reading only), so that the loss can be reported.
enum class NullOutput { discarded, failing };

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (as by
// `korvid >&-`), so that no file the program opens later, the printer's
// among them, takes the place of a standard stream. False when /dev/null
// cannot be opened for one of them.
bool attachNullToClosedStandardStreams(NullOutput output = NullOutput::discarded);

// Ignores SIGPIPE, so that a write to a pipe whose reader has gone fails with
// EPIPE, and the writer reports the output as lost, instead of the process
// ending silently by the signal.
void failWritesToBrokenPipes();

}  // namespace korvid

#endif  // KORVID_PLATFORM_STANDARD_STREAMS_H_
