#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport
{
// Makes every file write of this process fail once a file would grow beyond `bytes`
// (as on a full disk; unlike permission bits this also stops root).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = saved;
        limited.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool active = false;

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace testsupport
