#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Counts heap allocations per thread so tests can check that audio code allocates
// nothing. The global operator new of the core test binary is replaced for that; with
// glibc the C allocation functions are wrapped as well, because the framework's audio
// buffers allocate with malloc directly. Under a sanitizer its allocation hook counts.

namespace
{
#if defined(__GNUC__)
__thread int allocationsOnThisThread __attribute__ ((tls_model ("initial-exec"))) = 0;
#else
thread_local int allocationsOnThisThread = 0;
#endif
} // namespace

namespace allocations
{
int countOnThisThread() noexcept
{
    return allocationsOnThisThread;
}
} // namespace allocations

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define PLINDO2_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define PLINDO2_SANITIZED_ALLOCATOR 1
    #endif
#endif

#if PLINDO2_SANITIZED_ALLOCATOR
// A sanitizer owns the allocator (and checks every allocation against its release), so
// nothing is replaced: its allocation hook counts instead, for malloc and new alike.
    #include <sanitizer/allocator_interface.h>

namespace
{
void countAllocation (const volatile void*, std::size_t)
{
    ++allocationsOnThisThread;
}

void ignoreRelease (const volatile void*) {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreRelease);
} // namespace

#else
namespace
{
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
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
    // Declared (and used) only where the compiler has sized deallocation.
    #if defined(__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
    #endif
#endif
