/*
 * Builds a snapshot by carving chunks one after another from a fixed buffer. Writers call
 * startSerialization first, then follow each allocate with finalizeChunk, and end with
 * finishSerialization, which appends the type catalogue as the last chunk. allocate draws its
 * bytes from internalAlloc and turns to separate scratch memory once that fails, so writers run
 * the same way in both cases. Addresses are replaced by small identifiers: getUniquePointer
 * assigns them, and finalizeChunk also records which addresses have a chunk of their own.
 */
#include "foundation/kxDefaultSerializer.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAssert.h"
#include "foundation/kxSerializerCatalogue.h"
#include "foundation/kxSnapshotCatalogue.h"
#include "foundation/kxSnapshotFile.h"

namespace
{
// "QUOKKA", 'f' single-precision scalars, '_' 4-byte pointers, 'v'
// little-endian, then the format version.
const char kHeader[] = "QUOKKAf_v280";
const int kHeaderLength = 12;
static_assert(sizeof(kHeader) == kHeaderLength + 1, "header is 12 characters");

const int kChunkHeaderLength = int(sizeof(kxChunk));
const int kBlockAlignment = 16;

// Identifiers are handed out as counter + 1, so the first is 2.
const kxSnapshotPointer kFirstIdentifierCounter = 1;
}  // namespace

kxDefaultSerializer::kxDefaultSerializer(int totalSize)
	: m_uniqueIdGenerator(kFirstIdentifierCounter),
	  m_totalSize(totalSize > 0 ? totalSize : 0),
	  m_buffer(nullptr),
	  m_currentSize(0),
	  m_dna(nullptr),
	  m_dnaLength(0),
	  m_serializationFlags(0),
	  m_failed(false),
	  m_requestedSize(0)
{
	if (m_totalSize)
		m_buffer = static_cast<unsigned char*>(kxAlignedAlloc(size_t(m_totalSize), kBlockAlignment));
	// With no buffer the capacity must be zero too, so that internalAlloc turns down a non-empty
	// request before it uses the null pointer.
	if (!m_buffer)
		m_totalSize = 0;
	initDNA(kxGetBuiltInCatalogue(), kxGetBuiltInCatalogueLength());
}

kxDefaultSerializer::~kxDefaultSerializer()
{
	kxAlignedFree(m_buffer);
	kxAlignedFree(m_dna);
	for (int i = 0; i < m_scratchChunks.size(); i++)
		kxAlignedFree(m_scratchChunks[i]);
}

void kxDefaultSerializer::initDNA(const unsigned char* dnaBytes, int dnaLength)
{
	// Only the first catalogue is taken: the tables hold pointers into m_dna, so it must not be
	// replaced under them.
	if (m_dna || dnaLength <= 0)
		return;
	m_dna = kxAlignedAlloc(size_t(dnaLength), kBlockAlignment);
	if (!m_dna)
		return;
	std::memcpy(m_dna, dnaBytes, size_t(dnaLength));
	m_dnaLength = dnaLength;

	// The tables point into the private copy, which lives as long as the serializer.
	const unsigned char* copy = static_cast<const unsigned char*>(m_dna);
	kxSnapshotCatalogue catalogue;
	// When parsing fails the tables stay empty, and finalizeChunk then marks its chunks with
	// structure number -1.
	if (!catalogue.parse(copy, m_dnaLength))
		return;
	for (int i = 0; i < catalogue.getNumTypes(); i++)
		m_types.push_back(catalogue.getTypeName(i));
	for (int s = 0; s < catalogue.getNumStructures(); s++)
	{
		m_structs.push_back(reinterpret_cast<const int16_t*>(copy + catalogue.getStructureOffset(s)));
		m_structLengths.push_back(catalogue.getStructureLength(s));
		m_structReverse.insert(kxHashString(m_types[catalogue.getStructureType(s)]), s);
	}
}

unsigned char* kxDefaultSerializer::internalAlloc(size_t size)
{
	// Counted before the size check, so the total goes on growing after a failure and writeToFile
	// can report it.
	m_requestedSize += (long long)size;
	// m_currentSize never exceeds m_totalSize, so the difference is not negative. Testing m_failed
	// first keeps a later, smaller chunk from slipping in after one that was left out.
	if (m_failed || size > size_t(m_totalSize - m_currentSize))
	{
		m_failed = true;
		return nullptr;
	}
	unsigned char* ptr = m_buffer + m_currentSize;
	// Padding and unset fields must read as zero, not as old heap bytes.
	std::memset(ptr, 0, size);
	m_currentSize += int(size);
	return ptr;
}

kxChunk* kxDefaultSerializer::allocate(size_t size, int numElements)
{
	// Multiplied in 64 bits because the length must be compared with INT_MAX before it is narrowed
	// to the header's 32-bit field.
	const unsigned long long dataLength =
		(unsigned long long)size * (unsigned long long)(numElements > 0 ? numElements : 0);
	const unsigned long long chunkLength = dataLength + kChunkHeaderLength;
	if (chunkLength > (unsigned long long)INT_MAX)
	{
		m_failed = true;
		return nullptr;
	}
	unsigned char* ptr = internalAlloc(size_t(chunkLength));
	const bool inSnapshot = ptr != nullptr;
	if (!inSnapshot)
	{
		// Keep writers working on memory that is not part of the snapshot.
		ptr = static_cast<unsigned char*>(kxAlignedAlloc(size_t(chunkLength), kBlockAlignment));
		if (!ptr)
			return nullptr;
		std::memset(ptr, 0, size_t(chunkLength));
		// Remembered only so that the destructor can free it; writers never release a chunk
		// themselves.
		m_scratchChunks.push_back(ptr);
	}
	kxChunk* chunk = reinterpret_cast<kxChunk*>(ptr);
	chunk->m_chunkCode = 0;
	chunk->m_length = int32_t(dataLength);
	chunk->m_oldPtr = 0;  // set by finalizeChunk; never an address
	chunk->m_structNumber = -1;
	chunk->m_number = numElements;
	if (inSnapshot)
		m_chunkPtrs.push_back(chunk);
	return chunk;
}

void kxDefaultSerializer::finalizeChunk(kxChunk* chunk, const char* structType, int chunkCode, const void* oldPtr)
{
	if (!chunk)
		return;
	const int* structIndex = structType ? m_structReverse.find(kxHashString(structType)) : nullptr;
	chunk->m_structNumber = structIndex ? *structIndex : -1;
	// A catalogue structure's chunk holds whole records of the catalogue's
	// length: a writer that names the wrong structure shows up here.
	KX_ASSERT(!structIndex || chunk->m_length == m_structLengths[*structIndex] * chunk->m_number);
	chunk->m_chunkCode = chunkCode;
	// If another object already referred to oldPtr, this returns the identifier handed out then,
	// so references written before the chunk still match it.
	const kxSnapshotPointer id = getUniquePointer(oldPtr);
	m_chunkP.insert(kxHashPtr(oldPtr), id);
	chunk->m_oldPtr = id;
}

// Gives 0 until finalizeChunk has run for this address, even if getUniquePointer has already
// assigned it an identifier. That makes it a test for "already written".
kxSnapshotPointer kxDefaultSerializer::findPointer(const void* oldPtr)
{
	const kxSnapshotPointer* id = m_chunkP.find(kxHashPtr(oldPtr));
	return id ? *id : 0;
}

kxSnapshotPointer kxDefaultSerializer::getUniquePointer(const void* oldPtr)
{
	if (!oldPtr)
		return 0;
	const kxSnapshotPointer* id = m_uniquePointers.find(kxHashPtr(oldPtr));
	if (id)
		return *id;
	// The counter starts at 1 and is raised before use, so the first address gets 2 and the next
	// 3; 0 stands for null.
	m_uniqueIdGenerator++;
	m_uniquePointers.insert(kxHashPtr(oldPtr), m_uniqueIdGenerator);
	return m_uniqueIdGenerator;
}

void kxDefaultSerializer::startSerialization()
{
	m_uniqueIdGenerator = kFirstIdentifierCounter;
	// Has to come before the first allocate, since the header belongs at offset 0 and
	// internalAlloc only moves forward.
	unsigned char* header = internalAlloc(kHeaderLength);
	if (header)
		std::memcpy(header, kHeader, kHeaderLength);
}

void kxDefaultSerializer::finishSerialization()
{
	kxChunk* dnaChunk = allocate(size_t(m_dnaLength), 1);
	if (dnaChunk)
	{
		std::memcpy(dnaChunk->getData(), m_dna, size_t(m_dnaLength));
		finalizeChunk(dnaChunk, "DNA1", KX_DNA_CODE, m_dna);
	}
	// The header and the chunks already lie in the buffer in allocation
	// order; only the bookkeeping goes.
	m_types.clear();
	// These tables point into m_dna, which itself stays until the destructor. Once they are
	// cleared, finalizeChunk finds no structure by name.
	m_structs.clear();
	m_structLengths.clear();
	m_structReverse.clear();
	m_chunkP.clear();
	m_nameMap.clear();
	m_uniquePointers.clear();
	m_chunkPtrs.clear();
}

const char* kxDefaultSerializer::findNameForPointer(const void* ptr) const
{
	const char* const* name = m_nameMap.find(kxHashPtr(ptr));
	return name ? *name : nullptr;
}

void kxDefaultSerializer::registerNameForPointer(const void* ptr, const char* name)
{
	// Only the pointer is stored, so the string must stay alive for as long as lookups may return
	// it.
	m_nameMap.insert(kxHashPtr(ptr), name);
}

void kxDefaultSerializer::serializeName(const char* name)
{
	// Names are told apart by address, not by text: the same pointer is written once, while equal
	// strings at two addresses get a chunk each.
	if (!name || !name[0] || findPointer(name))
		return;
	const size_t length = std::strlen(name);
	// The name, its NUL and zero padding up to a multiple of 4 bytes.
	const size_t paddedLength = (length + 4) & ~size_t(3);
	kxChunk* chunk = allocate(paddedLength, 1);
	if (!chunk)
		return;
	// A 3-character name takes 4 bytes and a 4-character one takes 8. The NUL and padding need no
	// copying because allocate has zeroed the data.
	std::memcpy(chunk->getData(), name, length);
	finalizeChunk(chunk, "char", KX_ARRAY_CODE, name);
}

bool kxDefaultSerializer::writeToFile(const char* fileName) const
{
	if (m_failed || !m_buffer)
	{
		fprintf(stderr, "Snapshot not written: it needs %lld bytes, the buffer holds %d\n", m_requestedSize,
				m_totalSize);
		return false;
	}
	return kxSnapshotFile::write(fileName, m_buffer, size_t(m_currentSize));
}
