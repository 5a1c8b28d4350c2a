#ifndef KX_DEFAULT_SERIALIZER_H
#define KX_DEFAULT_SERIALIZER_H

// Snapshot writer into one caller-sized buffer. Writes the 32-bit layout on
// every host: header "QUOKKAf_v280", 20-byte chunk headers, 4-byte
// identifiers counting up from 2, and the built-in catalogue with 4-byte
// pointer fields. A serializer writes one snapshot: construct, let the world
// serialize, read or write out the buffer, destroy.
//
// The buffer is never enlarged. When a chunk would not fit, the serializer is
// marked failed: that chunk and every later one go to scratch memory outside
// the snapshot (so writers can still fill them), and writeToFile refuses.

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxHashMap.h"
#include "foundation/kxScalar.h"
#include "foundation/kxSerializer.h"

class kxDefaultSerializer : public kxSerializer
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// totalSize: capacity of the snapshot buffer in bytes.
	explicit kxDefaultSerializer(int totalSize);
	virtual ~kxDefaultSerializer();

	virtual const unsigned char* getBufferPointer() const { return m_buffer; }
	virtual int getCurrentBufferSize() const { return m_currentSize; }
	virtual kxChunk* allocate(size_t size, int numElements);
	virtual void finalizeChunk(kxChunk* chunk, const char* structType, int chunkCode, const void* oldPtr);
	virtual kxSnapshotPointer findPointer(const void* oldPtr);
	virtual kxSnapshotPointer getUniquePointer(const void* oldPtr);
	virtual void startSerialization();
	virtual void finishSerialization();
	virtual const char* findNameForPointer(const void* ptr) const;
	virtual void registerNameForPointer(const void* ptr, const char* name);
	virtual void serializeName(const char* ptr);
	virtual int getSerializationFlags() const { return m_serializationFlags; }
	virtual void setSerializationFlags(int flags) { m_serializationFlags = flags; }

	// Takes size zeroed bytes from the buffer; null (and failed from then on)
	// when they do not fit.
	virtual unsigned char* internalAlloc(size_t size);

	// True once something did not fit the buffer; the snapshot is incomplete.
	bool hasFailed() const { return m_failed; }
	// Bytes the snapshot asked for so far, including what did not fit.
	long long getRequestedSize() const { return m_requestedSize; }

	// Writes the finished snapshot to fileName through kxSnapshotFile, which
	// never leaves a partial snapshot under that name and refuses targets
	// that are not regular files. On failure (incomplete snapshot or any
	// file error) prints one line to standard error, leaves fileName as it
	// was and returns false.
	bool writeToFile(const char* fileName) const;

	// Parses a catalogue into the type tables; called once by the constructor
	// with the built-in catalogue.
	void initDNA(const unsigned char* dnaBytes, int dnaLength);

private:
	kxAlignedObjectArray<const char*> m_types;                 // type names in the catalogue copy
	kxAlignedObjectArray<const int16_t*> m_structs;            // structure entries in the catalogue copy
	kxAlignedObjectArray<int> m_structLengths;                 // record bytes per structure
	kxHashMap<kxHashString, int> m_structReverse;              // type name -> structure index
	kxHashMap<kxHashPtr, kxSnapshotPointer> m_chunkP;          // address -> identifier of its chunk
	kxHashMap<kxHashPtr, const char*> m_nameMap;               // address -> registered name
	kxHashMap<kxHashPtr, kxSnapshotPointer> m_uniquePointers;  // address -> identifier
	kxSnapshotPointer m_uniqueIdGenerator;                     // last identifier handed out

	int m_totalSize;
	unsigned char* m_buffer;
	int m_currentSize;
	void* m_dna;
	int m_dnaLength;
	int m_serializationFlags;
	kxAlignedObjectArray<kxChunk*> m_chunkPtrs;

	bool m_failed;
	long long m_requestedSize;
	kxAlignedObjectArray<void*> m_scratchChunks;  // chunks that did not fit

	kxDefaultSerializer(const kxDefaultSerializer&) = delete;
	kxDefaultSerializer& operator=(const kxDefaultSerializer&) = delete;
};

#endif
