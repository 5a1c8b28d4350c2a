#ifndef KX_SNAPSHOT_READER_H
#define KX_SNAPSHOT_READER_H

// Decoder of the snapshots this system writes: the 12-byte header, the chunk
// sequence and the closing "DNA1" type catalogue. Every offset, length and
// index is checked against the buffer, so any byte string either decodes or
// yields an error message. The bytes are not copied and must outlive the
// reader.

#include <cstdint>

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxSerializerRecords.h"
#include "foundation/kxSnapshotCatalogue.h"

struct kxSnapshotChunkInfo
{
	int32_t m_chunkCode;
	int32_t m_length;
	kxSnapshotPointer m_oldPtr;
	int32_t m_structNumber;
	int32_t m_number;
	int m_dataOffset;  // offset of the chunk's data in the snapshot
};

class kxSnapshotReader
{
public:
	kxSnapshotReader();

	// On failure nothing is listed and getError says why.
	bool parse(const unsigned char* bytes, int size);
	// Why the last parse or check failed ("" if it did not).
	const char* getError() const { return m_error; }

	// The three format-version digits of the header ("280").
	const char* getVersion() const { return m_version; }

	// Chunks before the catalogue, in file order (the catalogue chunk is not listed).
	int getNumChunks() const { return m_chunks.size(); }
	const kxSnapshotChunkInfo& getChunk(int i) const { return m_chunks[i]; }
	const unsigned char* getChunkData(int i) const { return m_bytes + m_chunks[i].m_dataOffset; }
	// Catalogue structure name of chunk i's records, or null for -1.
	const char* getChunkStructureName(int i) const;

	const kxSnapshotChunkInfo& getCatalogueChunk() const { return m_catalogueChunk; }
	const kxSnapshotCatalogue& getCatalogue() const { return m_catalogue; }
	kxSnapshotCatalogue& getCatalogue() { return m_catalogue; }

	// True when every chunk of catalogue records holds exactly number x type
	// length bytes of them.
	bool checkChunkLengths();

private:
	const unsigned char* m_bytes;
	int m_size;
	char m_version[4];
	kxAlignedObjectArray<kxSnapshotChunkInfo> m_chunks;
	kxSnapshotChunkInfo m_catalogueChunk;
	kxSnapshotCatalogue m_catalogue;
	char m_error[192];

	bool parseSnapshot(const unsigned char* bytes, int size);
	bool fail(const char* format, ...);
	int readInt32(int offset) const;
};

#endif
