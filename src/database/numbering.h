// The numbering from 1 is platform/numbering.h; the identification
// statistics still include it under this name.
#ifndef KORVID_DATABASE_NUMBERING_H_
#define KORVID_DATABASE_NUMBERING_H_

#include "platform/numbering.h"

#endif  // KORVID_DATABASE_NUMBERING_H_
