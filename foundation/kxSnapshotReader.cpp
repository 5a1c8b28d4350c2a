/*
 * Decodes a snapshot held in memory in one pass from front to back: the header, then the chunks,
 * ending with a catalogue chunk that must come last. Each chunk entry records an offset into the
 * caller's bytes. parse() wraps parseSnapshot() and clears the chunk list when it fails; a failed
 * check goes through fail(), which stores the message and returns false. checkChunkLengths() is a
 * separate check for use after a successful parse, because it looks up record lengths in the
 * catalogue.
 */
#include "foundation/kxSnapshotReader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/kxAssert.h"
#include "foundation/kxSerializer.h"

namespace
{
const int kHeaderLength = 12;
const int kChunkHeaderLength = int(sizeof(kxChunk));
// The header: 'f' single-precision scalars, '_' 4-byte pointers, 'v' little-endian.
const char kHeaderPrefix[] = "QUOKKAf_v";
const int kHeaderPrefixLength = 9;
const int kPointerSize = 4;
}  // namespace

kxSnapshotReader::kxSnapshotReader() : m_bytes(nullptr), m_size(0)
{
	m_version[0] = 0;
	m_error[0] = 0;
	std::memset(&m_catalogueChunk, 0, sizeof(m_catalogueChunk));
}

bool kxSnapshotReader::fail(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	vsnprintf(m_error, sizeof(m_error), format, args);
	va_end(args);
	return false;
}

int kxSnapshotReader::readInt32(int offset) const
{
	KX_ASSERT(offset >= 0 && offset + 4 <= m_size);
	// Built byte by byte, so neither the alignment of the offset nor the host's byte order
	// matters: 2c 01 00 00 gives 300. The shifts are unsigned because a top byte of 0x80 or more
	// would not fit a signed int.
	const uint32_t v = uint32_t(m_bytes[offset]) | (uint32_t(m_bytes[offset + 1]) << 8) |
					   (uint32_t(m_bytes[offset + 2]) << 16) | (uint32_t(m_bytes[offset + 3]) << 24);
	return int(int32_t(v));
}

bool kxSnapshotReader::parse(const unsigned char* bytes, int size)
{
	if (parseSnapshot(bytes, size))
		return true;
	// Nothing half-decoded stays visible.
	m_chunks.clear();
	std::memset(&m_catalogueChunk, 0, sizeof(m_catalogueChunk));
	return false;
}

bool kxSnapshotReader::parseSnapshot(const unsigned char* bytes, int size)
{
	m_bytes = bytes;
	m_size = size < 0 ? 0 : size;
	m_version[0] = 0;
	m_error[0] = 0;
	m_chunks.clear();
	std::memset(&m_catalogueChunk, 0, sizeof(m_catalogueChunk));

	if (m_size < kHeaderLength)
		return fail("snapshot of %d bytes is shorter than its %d-byte header", m_size, kHeaderLength);
	if (std::memcmp(m_bytes, kHeaderPrefix, kHeaderPrefixLength) != 0)
		return fail("header is not that of a single-precision, 4-byte-pointer, little-endian snapshot");
	for (int i = 0; i < 3; i++)
	{
		const unsigned char digit = m_bytes[kHeaderPrefixLength + i];
		if (digit < '0' || digit > '9')
			return fail("header version is not three digits");
		m_version[i] = char(digit);
	}
	m_version[3] = 0;

	bool haveCatalogue = false;
	int pos = kHeaderLength;
	while (pos < m_size)
	{
		// Tested at the top of the loop, so a catalogue ending exactly at m_size passes, while
		// even one byte after it fails.
		if (haveCatalogue)
			return fail("%d bytes follow the catalogue chunk", m_size - pos);
		if (m_size - pos < kChunkHeaderLength)
			return fail("chunk header at offset %d is cut off (%d bytes left)", pos, m_size - pos);
		kxSnapshotChunkInfo chunk;
		chunk.m_chunkCode = readInt32(pos);
		chunk.m_length = readInt32(pos + 4);
		chunk.m_oldPtr = kxSnapshotPointer(readInt32(pos + 8));
		chunk.m_structNumber = readInt32(pos + 12);
		chunk.m_number = readInt32(pos + 16);
		chunk.m_dataOffset = pos + kChunkHeaderLength;
		// Compares with the bytes left instead of adding length to offset, which could overflow
		// int for a huge claimed length. With data at offset 32 of a 100-byte snapshot, 68 is the
		// largest length accepted.
		if (chunk.m_length < 0 || chunk.m_length > m_size - chunk.m_dataOffset)
			return fail("chunk at offset %d claims %d data bytes, %d left", pos, chunk.m_length,
						m_size - chunk.m_dataOffset);
		if (chunk.m_number < 0)
			return fail("chunk at offset %d has record count %d", pos, chunk.m_number);
		// Moves on by at least the chunk header, so empty chunks cannot stall the loop.
		pos = chunk.m_dataOffset + chunk.m_length;

		if (chunk.m_chunkCode == KX_DNA_CODE)
		{
			m_catalogueChunk = chunk;
			haveCatalogue = true;
		}
		else
			m_chunks.push_back(chunk);
	}
	if (!haveCatalogue)
		return fail("no catalogue chunk");
	if (!m_catalogue.parse(m_bytes + m_catalogueChunk.m_dataOffset, m_catalogueChunk.m_length, kPointerSize))
		return fail("%s", m_catalogue.getError());

	// Waits until the catalogue is parsed, since it comes after the chunks that refer to it. Later
	// lookups index the catalogue with these numbers unchecked; -1 is let through and means no
	// structure.
	for (int i = 0; i < m_chunks.size(); i++)
	{
		const int nr = m_chunks[i].m_structNumber;
		if (nr < -1 || nr >= m_catalogue.getNumStructures())
			return fail("chunk %d refers to structure %d, the catalogue has %d", i, nr, m_catalogue.getNumStructures());
	}
	return true;
}

const char* kxSnapshotReader::getChunkStructureName(int i) const
{
	const int nr = m_chunks[i].m_structNumber;
	return nr < 0 ? nullptr : m_catalogue.getStructureName(nr);
}

bool kxSnapshotReader::checkChunkLengths()
{
	for (int i = 0; i < m_chunks.size(); i++)
	{
		const kxSnapshotChunkInfo& chunk = m_chunks[i];
		if (chunk.m_structNumber < 0)
			continue;
		// Widened before multiplying, as the product of two ints can exceed int. Three records of
		// 16 bytes need a length of exactly 48.
		const long long expected = (long long)chunk.m_number * m_catalogue.getStructureLength(chunk.m_structNumber);
		if (expected != chunk.m_length)
			return fail("chunk %d (%s): %d bytes for %d records of %d bytes", i, getChunkStructureName(i),
						chunk.m_length, chunk.m_number, m_catalogue.getStructureLength(chunk.m_structNumber));
	}
	m_error[0] = 0;
	return true;
}
