#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Counts heap allocations per thread so tests can check that audio code allocates
// nothing. The global operator new of the core test binary is replaced for that; with
// glibc the C allocation functions are wrapped as well, because the framework's audio
// buffers allocate with malloc directly.

namespace
{
#if defined(__GNUC__)
__thread int allocationsOnThisThread __attribute__ ((tls_model ("initial-exec"))) = 0;
#else
thread_local int allocationsOnThisThread = 0;
#endif

void* allocate (std::size_t size)
{
    ++allocationsOnThisThread;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationsOnThisThread;
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

#if defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    ++allocationsOnThisThread;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ++allocationsOnThisThread;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    ++allocationsOnThisThread;
    return __libc_realloc (p, size);
}
}
#endif

namespace allocations
{
int countOnThisThread() noexcept
{
    return allocationsOnThisThread;
}
} // namespace allocations

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
