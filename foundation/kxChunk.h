#ifndef KX_CHUNK_H
#define KX_CHUNK_H

// Header of one snapshot chunk, 20 bytes, immediately followed by its data.
// Chunks lie back to back in the snapshot buffer, so a header starts only
// 4-byte aligned; every field is a 4-byte integer.

#include <cstdint>

#include "foundation/kxSerializerRecords.h"

class kxChunk
{
public:
	int32_t m_chunkCode;         // four ASCII characters in memory order (kxMakeChunkCode)
	int32_t m_length;            // data bytes: record size x m_number
	kxSnapshotPointer m_oldPtr;  // identifier of the object the chunk stands for
	int32_t m_structNumber;      // catalogue structure index of the records, or -1
	int32_t m_number;            // number of records in the data

	// The records, right after the header.
	void* getData() { return reinterpret_cast<unsigned char*>(this) + sizeof(kxChunk); }
	const void* getData() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(kxChunk); }
};

static_assert(sizeof(kxChunk) == 20, "chunk header is 20 bytes in the file");

#endif
