/*
 * orvane_engine.h: the public interface of the two built-in engines.
 *
 * liborvane-engine exports exactly two C functions, UNZIP and ZIP. Each takes
 * one request record, runs the whole operation synchronously on the caller's
 * thread and returns when it is finished or has failed. While it runs, the
 * engine talks to its host only through numbered messages delivered by the
 * request's `send` callback; it never knows whether a window, the
 * command-line tool or a test answers them.
 *
 * The records keep their historical field order, but every field has its
 * natural C type on this platform (pointers are pointers, file offsets are
 * 64-bit), so the layout is that of an ordinary C struct. The static asserts
 * at the end pin it on x86-64: a change of layout is a change of the ABI.
 *
 * Usable from C (C11) and C++.
 */
#ifndef ORVANE_ENGINE_H
#define ORVANE_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ORVANE_ENGINE_BUILD)
#define ORVANE_ENGINE_API __attribute__((visibility("default")))
#else
#define ORVANE_ENGINE_API
#endif

/* ---- Name lists --------------------------------------------------------
 * A singly linked list of names. Each node is the link to the next node
 * (null at the end) followed directly by the NUL-terminated name; one
 * allocation per node. The caller of an engine owns the list and frees it
 * after the call. Member names use "/" between directories. */
typedef struct NameList {
    struct NameList* next;
    /* the name's bytes follow the link */
} NameList;

/* The name stored in a node. */
static inline const char* NameListName(const NameList* node) {
    return (const char*)(node + 1);
}

/* Pushes a copy of `name` at the front of *list. 1 on success, 0 when there
 * is no memory (the list is unchanged). */
int NameListAdd(NameList** list, const char* name);
/* The same for a name of `length` bytes that need not be NUL-terminated. */
int NameListAddN(NameList** list, const char* name, size_t length);
/* Frees every node; null is allowed. */
void NameListFree(NameList* list);
/* Number of nodes. */
size_t NameListCount(const NameList* list);
/* Splits a typed text into names, in the text's order: blanks, tabs, line
 * ends and commas separate names; double quotes group (the quotes are
 * dropped, separators inside them are part of the name); empty names are
 * skipped. *out receives the new list (null when the text holds no name).
 * 1 on success, 0 when there is no memory (nothing is left allocated). */
int NameListFromText(const char* text, NameList** out);

/* ---- The host -------------------------------------------------------------
 * Every message of an engine goes through this callback, with the host (or
 * meter) handle of the request as its first argument; the engine waits for
 * the answer. A request with a null callback runs with a host that answers 0
 * to everything. */
typedef intptr_t (*EngineSendFn)(void* host, unsigned msg, uintptr_t wparam, intptr_t lparam);

enum {
    /* lparam: const OverwriteQuery*. Answer: ENGINE_OVERWRITE_*. */
    MSG_ENGINE_OVERWRITE = 0x515,
    /* lparam: const char* text. The status line and the output log. Answer 1. */
    MSG_ENGINE_STATUS = 0x516,
    /* Ask "Archive Operation Interrupted". Answer 0 Continue, 1 Abort. */
    MSG_ENGINE_CANCEL_QUERY = 0x517,
    /* wparam: position in units of ENGINE_PROGRESS_UNIT bytes. */
    MSG_ENGINE_PROGRESS = 0x518,
    /* wparam: ENGINE_TEXT_*; lparam: const char* text. Answer 1. */
    MSG_ENGINE_TEXT = 0x537,
    /* lparam: const char* text. Marks that warnings were issued. Answer 1. */
    MSG_ENGINE_WARNING = 0x538,
    /* wparam: error class; lparam: const char* text. Answer 1. */
    MSG_ENGINE_ERROR = 0x539,
    /* Let the host process its pending events. Answer 1 when the user
     * pressed a key or clicked on the host's windows meanwhile (that input
     * is dropped); the engine then sends MSG_ENGINE_CANCEL_QUERY. */
    MSG_ENGINE_PUMP = 0x53A,
    /* lparam: const char* full path of the target file, a running program.
     * Answer 1 (OK) to skip the member, anything else to end the run. */
    MSG_ENGINE_FILE_IN_USE = 0x53B,
    /* lparam: PasswordQuery*. An encrypted member was met and the request
     * carries no password. Answer 1 with the password (NUL-terminated) in
     * the query's buffer; 0 when the user gave none (the encrypted members
     * of the run are then skipped). Asked at most once per run. */
    MSG_ENGINE_PASSWORD = 0x53C,

    /* Sent to the request's meter handle (the zip engine sets its range). */
    MSG_METER_RANGE = 0x400,    /* wparam: range in units */
    MSG_METER_POSITION = 0x402  /* wparam: position in units */
};

/* The byte count behind one unit of the progress meter. */
#define ENGINE_PROGRESS_UNIT 10240u

/* wparam of MSG_ENGINE_TEXT: where the text goes. */
enum {
    ENGINE_TEXT_STATUS_AND_LOG = 0,
    ENGINE_TEXT_STATUS_ONLY = 23,
    ENGINE_TEXT_LOG_ONLY = 24
};

/* Answers to MSG_ENGINE_OVERWRITE. */
enum {
    ENGINE_OVERWRITE_YES = 1,
    ENGINE_OVERWRITE_YES_TO_ALL = 2,
    ENGINE_OVERWRITE_NO = 3,
    ENGINE_OVERWRITE_CANCEL = 4
};

/* The size a container does not record (gzip, compress), in the 32-bit
 * kindValue of a request. */
#define ENGINE_UNKNOWN_SIZE 0xFFFFFFFFu
/* The same in the 64-bit sizes of OverwriteQuery, where 0xFFFFFFFF is a
 * real size (ZIP64 members). */
#define ENGINE_UNKNOWN_SIZE64 UINT64_MAX

/* The record whose address travels with MSG_ENGINE_OVERWRITE. Dates are DOS
 * date and time in one value (date in the high 16 bits). */
typedef struct OverwriteQuery {
    const char* existingPath;      /* the disk file that would be replaced */
    uint32_t existingDateTime;
    uint64_t existingSize;
    const char* memberName;        /* as stored in the archive */
    uint32_t memberDateTime;
    uint64_t memberSize;           /* ENGINE_UNKNOWN_SIZE64 when unknown */
    int32_t allowYesToAll;         /* enables "Yes to &All" */
} OverwriteQuery;

/* The record whose address travels with MSG_ENGINE_PASSWORD. The engine
 * owns the buffer and wipes it after use. */
#define ENGINE_PASSWORD_SIZE 300u   /* the buffer's size, NUL included */
typedef struct PasswordQuery {
    const char* memberName;        /* the first encrypted member, as stored */
    char* buffer;                  /* receives the password */
    uint32_t capacity;             /* ENGINE_PASSWORD_SIZE */
} PasswordQuery;

/* ---- Error classes ---------------------------------------------------------
 * The wparam of MSG_ENGINE_ERROR; the host picks the help topic of its error
 * box from it. Any other value is used as the help topic itself. */
enum {
    ERR_CLASS_NONE = 0,
    ERR_CLASS_LOGIC = 7000,
    ERR_CLASS_MEMORY = 7001,
    ERR_CLASS_NOTHING_TO_DO = 7002,
    ERR_CLASS_BAD_REQUEST = 7003,
    ERR_CLASS_IO = 7004,
    ERR_CLASS_NOT_EXPANDED = 7005,
    ERR_CLASS_UPDATE_FAILED = 7006
};

static inline int EngineErrorHelpTopic(int errorClass) {
    switch (errorClass) {
    case ERR_CLASS_NONE: return 107;
    case ERR_CLASS_LOGIC: return 62;
    case ERR_CLASS_MEMORY: return 110;
    case ERR_CLASS_NOTHING_TO_DO: return 105;
    case ERR_CLASS_BAD_REQUEST: return 106;
    case ERR_CLASS_IO: return 103;
    case ERR_CLASS_NOT_EXPANDED: return 174;
    case ERR_CLASS_UPDATE_FAILED: return 175;
    default: return errorClass;
    }
}

/* ---- Results ---------------------------------------------------------------
 * What UNZIP and ZIP return. */
enum {
    ENGINE_BUSY = 0,  /* an engine run was already going on (or the request
                         pointer was null): nothing done, the request (and its
                         result field) untouched */
    ENGINE_RAN = 1    /* the request was carried out or failed: see result */
};

/* The result field of an UnzipRequest. */
enum {
    UNZIP_OK = 0,
    UNZIP_DIRECTORY_FAILED = 1,  /* a directory could not be made (message shown) */
    UNZIP_FAILED = 2,            /* any other fatal error (message shown) */
    UNZIP_IN_USE_CANCELLED = 3,  /* Cancel at MSG_ENGINE_FILE_IN_USE */
    UNZIP_ABORTED = 99           /* "&Abort" at MSG_ENGINE_CANCEL_QUERY */
};

/* The result field of a ZipRequest. */
enum {
    ZIP_OK = 0,
    ZIP_ERR_EOF = 2,           /* "Unexpected end of zip file" */
    ZIP_ERR_FORMAT = 3,        /* "Zip file structure invalid" */
    ZIP_ERR_MEMORY = 4,        /* "Out of memory" */
    ZIP_ERR_LOGIC = 5,         /* "Internal logic error" */
    ZIP_ERR_TEMP = 10,         /* "Temporary file failure - possible cause: disk full" */
    ZIP_ERR_READ = 11,         /* "Input file read failure" */
    ZIP_ERR_NOTHING = 12,      /* "Nothing to do!" */
    ZIP_ERR_NO_ARCHIVE = 13,   /* "Missing or empty zip file" */
    ZIP_ERR_WRITE = 14,        /* "Output file write failure - possible cause: disk full" */
    ZIP_ERR_CREATE = 15,       /* "Could not create output file" */
    ZIP_ERR_REQUEST = 16,      /* "Invalid ZIP request" */
    ZIP_ERR_NOT_FOUND = 18,    /* "File not found or no read permission"; also a run
                                  that skipped unreadable files */
    ZIP_ABORTED = 99           /* the user's abort; no text */
};

/* ---- UnzipRequest ------------------------------------------------------------
 * Zero it, fill it, call UNZIP. */
enum {
    UNZIP_KIND_ZIP = 1,         /* any kind not listed here counts as ZIP */
    UNZIP_KIND_LZH = 2,
    UNZIP_KIND_ARJ = 3,
    UNZIP_KIND_ARC = 4,
    UNZIP_KIND_TAR = 5,
    UNZIP_KIND_GZIP = 6,        /* gzip or Unix compress */
    UNZIP_KIND_MSCOMPRESS = 7
};

typedef struct UnzipRequest {
    uint16_t kind;
    const char* archive;      /* archive file name */
    const char* target;       /* directory to extract into; null tests */
    const NameList* names;    /* members to process; null for all */
    int32_t usePaths;         /* keep the stored directories */
    int32_t overwrite;        /* replace existing files without asking */
    uint64_t startOffset;     /* ZIP: first local header; gzip: raw deflate data */
    void* host;               /* receives every engine message */
    void* meter;              /* set by the adapter, not read by the engine */
    uint32_t reserved;
    void* icon;               /* not read by the engine */
    int32_t result;           /* out: UNZIP_* */
    int32_t dosAlloc;         /* the "DosAlloc" setting; not read by the engine */
    int32_t lowercaseNames;   /* not read by the engine */
    uint32_t kindValue;       /* TAR: 1 converts line ends; gzip: DOS date and time;
                                 Microsoft compress: the announced expanded size */
    int32_t skipEmpty;        /* skip every member of size 0 */
    EngineSendFn send;        /* how the host is reached */
    const char* password;     /* ARJ garbled and ZIP encrypted members; null: ZIP
                                 asks with MSG_ENGINE_PASSWORD, ARJ skips them */
} UnzipRequest;

/* ---- ZipRequest -------------------------------------------------------------- */
enum {
    ZIP_ACTION_DELETE = 0,
    ZIP_ACTION_ADD = 1,
    ZIP_ACTION_UPDATE = 2,
    ZIP_ACTION_FRESHEN = 3
};

enum {
    ZIP_METHOD_DEFLATE = -1,  /* deflate, except the files that are better stored */
    ZIP_METHOD_STORE = 0
};

/* How the zip engine encrypts with a password. */
enum {
    ZIP_ENCRYPT_AES256 = 0,       /* AES-256, AE-2 (the 0x9901 extra field) */
    ZIP_ENCRYPT_TRADITIONAL = 1   /* PKWARE's original method: weak, for old readers */
};

typedef struct ZipRequest {
    int32_t result;           /* out: ZIP_* */
    int32_t recurse;
    int32_t move;             /* delete the added files after success */
    int32_t storePaths;
    int32_t method;           /* ZIP_METHOD_* */
    int32_t level;            /* 1 to 9; 0 only with ZIP_METHOD_STORE */
    int32_t action;           /* ZIP_ACTION_* */
    const char* tempDir;      /* directory for the temporary archive, or null */
    const char* archive;
    void* host;
    void* meter;              /* receives MSG_METER_RANGE and MSG_METER_POSITION */
    const NameList* names;    /* file specifications, or member names to delete */
    int32_t dosAlloc;         /* not read by the engine */
    int32_t exactNames;       /* 1: every name is literal: a member's stored name
                                 (compared byte for byte, case kept) or a file's
                                 name, never a pattern; 0: names that name no
                                 file are DOS patterns */
    int32_t dosNames;         /* store new names in DOS 8.3 form */
    EngineSendFn send;
    const char* password;     /* encrypts the files added; null: none */
    int32_t encryption;       /* with a password: ZIP_ENCRYPT_* */
} ZipRequest;

/* ---- Entry points ------------------------------------------------------------ */
ORVANE_ENGINE_API int UNZIP(UnzipRequest* request);
ORVANE_ENGINE_API int ZIP(ZipRequest* request);

/* ---- Layout ------------------------------------------------------------------ */
#ifdef __cplusplus
#define ORVANE_ENGINE_ASSERT(cond, text) static_assert(cond, text)
#else
#define ORVANE_ENGINE_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#if defined(__x86_64__)
ORVANE_ENGINE_ASSERT(sizeof(NameList) == 8, "a name follows its link directly");
ORVANE_ENGINE_ASSERT(offsetof(OverwriteQuery, existingPath) == 0, "OverwriteQuery layout");
ORVANE_ENGINE_ASSERT(offsetof(OverwriteQuery, existingDateTime) == 8, "OverwriteQuery layout");
ORVANE_ENGINE_ASSERT(offsetof(OverwriteQuery, existingSize) == 16, "OverwriteQuery layout");
ORVANE_ENGINE_ASSERT(offsetof(OverwriteQuery, memberName) == 24, "OverwriteQuery layout");
ORVANE_ENGINE_ASSERT(offsetof(OverwriteQuery, memberDateTime) == 32, "OverwriteQuery layout");
ORVANE_ENGINE_ASSERT(offsetof(OverwriteQuery, memberSize) == 40, "OverwriteQuery layout");
ORVANE_ENGINE_ASSERT(offsetof(OverwriteQuery, allowYesToAll) == 48, "OverwriteQuery layout");
ORVANE_ENGINE_ASSERT(sizeof(OverwriteQuery) == 56, "OverwriteQuery layout");

ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, kind) == 0, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, archive) == 8, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, target) == 16, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, names) == 24, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, usePaths) == 32, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, overwrite) == 36, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, startOffset) == 40, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, host) == 48, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, meter) == 56, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, reserved) == 64, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, icon) == 72, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, result) == 80, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, dosAlloc) == 84, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, lowercaseNames) == 88, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, kindValue) == 92, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, skipEmpty) == 96, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, send) == 104, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(UnzipRequest, password) == 112, "UnzipRequest layout");
ORVANE_ENGINE_ASSERT(sizeof(UnzipRequest) == 120, "UnzipRequest layout");

ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, result) == 0, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, recurse) == 4, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, move) == 8, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, storePaths) == 12, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, method) == 16, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, level) == 20, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, action) == 24, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, tempDir) == 32, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, archive) == 40, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, host) == 48, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, meter) == 56, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, names) == 64, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, dosAlloc) == 72, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, exactNames) == 76, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, dosNames) == 80, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, send) == 88, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, password) == 96, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(offsetof(ZipRequest, encryption) == 104, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(sizeof(ZipRequest) == 112, "ZipRequest layout");
ORVANE_ENGINE_ASSERT(sizeof(PasswordQuery) == 24, "PasswordQuery layout");
#endif

#undef ORVANE_ENGINE_ASSERT

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* ORVANE_ENGINE_H */
