#ifndef KX_SERIALIZER_H
#define KX_SERIALIZER_H

// Writer interface of the world snapshot: a 12-byte header, chunks of
// fixed-layout records (foundation/kxSerializerRecords.h) and a closing type
// catalogue chunk. Objects never write addresses: every pointer field holds
// the identifier getUniquePointer hands out for the address (0 for null).
//
// Pattern for one record:
//   kxChunk* chunk = serializer->allocate(sizeof(Record), 1);
//   const char* structType = object->serialize(chunk->getData(), serializer);
//   serializer->finalizeChunk(chunk, structType, KX_SHAPE_CODE, object);

#include <cstddef>
#include <cstdint>

#include "foundation/kxChunk.h"
#include "foundation/kxSerializerRecords.h"

// Chunk code: the int32 whose bytes in memory (little-endian) order are a, b, c, d.
constexpr int32_t kxMakeChunkCode(char a, char b, char c, char d)
{
	return int32_t(uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
				   (uint32_t(uint8_t(d)) << 24));
}

constexpr int32_t KX_RIGIDBODY_CODE = kxMakeChunkCode('R', 'B', 'D', 'Y');        // 0x59444252
constexpr int32_t KX_CONSTRAINT_CODE = kxMakeChunkCode('C', 'O', 'N', 'S');       // 0x534E4F43
constexpr int32_t KX_COLLISIONOBJECT_CODE = kxMakeChunkCode('C', 'O', 'B', 'J');  // 0x4A424F43
constexpr int32_t KX_SHAPE_CODE = kxMakeChunkCode('S', 'H', 'A', 'P');            // 0x50414853
constexpr int32_t KX_ARRAY_CODE = kxMakeChunkCode('A', 'R', 'A', 'Y');            // 0x59415241
constexpr int32_t KX_DNA_CODE = kxMakeChunkCode('D', 'N', 'A', '1');

// Option bits of a serializer (0 by default). Only triangle-mesh shapes would
// read them; they are kept so that such writers have a place to look.
enum kxSerializationFlags
{
	KX_SERIALIZE_NO_BVH = 1,
	KX_SERIALIZE_NO_TRIANGLEINFOMAP = 2,
	KX_SERIALIZE_NO_DUPLICATE_ASSERT = 4
};

class kxSerializer
{
public:
	virtual ~kxSerializer() {}

	// The snapshot bytes written so far (the whole snapshot after finishSerialization).
	virtual const unsigned char* getBufferPointer() const = 0;
	virtual int getCurrentBufferSize() const = 0;

	// Reserves a zeroed chunk for numElements records of size bytes each.
	// Never returns null for a sane request: when the snapshot does not fit,
	// the chunk is scratch memory outside the snapshot and the serializer is
	// marked failed (see kxDefaultSerializer::hasFailed).
	virtual kxChunk* allocate(size_t size, int numElements) = 0;

	// Labels a filled chunk: structure number from structType ("-1" when it
	// is not a catalogue structure), the code, and the identifier of oldPtr.
	virtual void finalizeChunk(kxChunk* chunk, const char* structType, int chunkCode, const void* oldPtr) = 0;

	// Identifier of the chunk already written for oldPtr, or 0.
	virtual kxSnapshotPointer findPointer(const void* oldPtr) = 0;

	// Identifier of an address, created on first request (the first one of a
	// snapshot is 2); 0 for null.
	virtual kxSnapshotPointer getUniquePointer(const void* oldPtr) = 0;

	virtual void startSerialization() = 0;
	// Appends the catalogue chunk and closes the snapshot.
	virtual void finishSerialization() = 0;

	// Registered name of an object, or null. Names are kept by pointer: the
	// string must outlive the serializer's use of it.
	virtual const char* findNameForPointer(const void* ptr) const = 0;
	virtual void registerNameForPointer(const void* ptr, const char* name) = 0;

	// Writes a name as its own "ARAY" chunk of chars, once per name; null and
	// empty names are not written.
	virtual void serializeName(const char* ptr) = 0;

	virtual int getSerializationFlags() const = 0;
	virtual void setSerializationFlags(int flags) = 0;

	// Value of a record's name field for object: the identifier of its
	// registered name, with the name written on first use; 0 when it has none.
	kxSnapshotPointer serializeRegisteredName(const void* object)
	{
		const char* name = findNameForPointer(object);
		const kxSnapshotPointer id = getUniquePointer(name);
		if (id)
			serializeName(name);
		return id;
	}
};

#endif
