#pragma once
// The global memory allocator, with blocks in the low 2 GiB of the address space (mmap with
// MAP_32BIT), so that the address of a block fits the 32-bit handles that automation
// interfaces pass (OLE_HANDLE) and can be handed out and taken back as one.
#include <cstddef>
#include <cstdint>

namespace nvx::winsock {

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

inline constexpr unsigned GMEM_FIXED = 0x00;
inline constexpr unsigned GMEM_MOVEABLE = 0x02;
inline constexpr unsigned GMEM_ZEROINIT = 0x40;
inline constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr unsigned GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A fixed block's handle is its address; a moveable block has a handle of its own (blocks never
// actually move) and GlobalLock gives its address. Null when no low memory is left.
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);    // null for a handle that is not a live block
bool GlobalUnlock(HGLOBAL block);   // true while the block stays locked
HGLOBAL GlobalFree(HGLOBAL block);  // null on success, the handle when it is not a live block
std::size_t GlobalSize(HGLOBAL block);

}  // namespace nvx::winsock
