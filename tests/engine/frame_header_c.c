/* The public header compiled as C: its static asserts hold for a C compiler
 * too, and these functions report the layout C sees, so that a test can
 * compare it with what C++ sees. */
#include <stddef.h>

#include "engine/orvane_engine.h"

size_t CUnzipRequestSize(void) { return sizeof(UnzipRequest); }
size_t CZipRequestSize(void) { return sizeof(ZipRequest); }
size_t COverwriteQuerySize(void) { return sizeof(OverwriteQuery); }

/* The offsets of every field, in declaration order, ended by (size_t)-1. */
const size_t* CUnzipRequestOffsets(void) {
    static const size_t offsets[] = {
        offsetof(UnzipRequest, kind),        offsetof(UnzipRequest, archive),
        offsetof(UnzipRequest, target),      offsetof(UnzipRequest, names),
        offsetof(UnzipRequest, usePaths),    offsetof(UnzipRequest, overwrite),
        offsetof(UnzipRequest, startOffset), offsetof(UnzipRequest, host),
        offsetof(UnzipRequest, meter),       offsetof(UnzipRequest, reserved),
        offsetof(UnzipRequest, icon),        offsetof(UnzipRequest, result),
        offsetof(UnzipRequest, dosAlloc),    offsetof(UnzipRequest, lowercaseNames),
        offsetof(UnzipRequest, kindValue),   offsetof(UnzipRequest, skipEmpty),
        offsetof(UnzipRequest, send),        (size_t)-1};
    return offsets;
}

const size_t* CZipRequestOffsets(void) {
    static const size_t offsets[] = {
        offsetof(ZipRequest, result),     offsetof(ZipRequest, recurse),  offsetof(ZipRequest, move),
        offsetof(ZipRequest, storePaths), offsetof(ZipRequest, method),   offsetof(ZipRequest, level),
        offsetof(ZipRequest, action),     offsetof(ZipRequest, tempDir),  offsetof(ZipRequest, archive),
        offsetof(ZipRequest, host),       offsetof(ZipRequest, meter),    offsetof(ZipRequest, names),
        offsetof(ZipRequest, dosAlloc),   offsetof(ZipRequest, exactNames), offsetof(ZipRequest, dosNames),
        offsetof(ZipRequest, send),       (size_t)-1};
    return offsets;
}

/* A name list walked from C. */
size_t CNameListTotalLength(const NameList* list) {
    size_t n = 0;
    for (; list; list = list->next) {
        const char* p = NameListName(list);
        while (*p++) ++n;
    }
    return n;
}

int CHelpTopicOf(int errorClass) { return EngineErrorHelpTopic(errorClass); }
