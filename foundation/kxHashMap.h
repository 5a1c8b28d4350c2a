#ifndef KX_HASH_MAP_H
#define KX_HASH_MAP_H

// Hash map with chained buckets stored as index lists in four parallel
// arrays. Entries keep insertion order (values/keys); the number of buckets
// always equals the capacity of the values array, a power of two, so a key's
// bucket is its 32-bit hash masked by (capacity - 1). Within a bucket, later
// insertions sit in front of earlier ones.

#include <cstdint>
#include <cstddef>
#include <cstring>

#include "foundation/kxAlignedObjectArray.h"

// Integer mixing hash on 32 bits. The right shifts propagate the sign bit;
// all arithmetic wraps (done on unsigned values to stay well defined).
inline unsigned int kxIntegerHash(unsigned int k)
{
	uint32_t h = k;
	h += ~(h << 15);
	h ^= uint32_t(int32_t(h) >> 10);
	h += (h << 3);
	h ^= uint32_t(int32_t(h) >> 6);
	h += ~(h << 11);
	h ^= uint32_t(int32_t(h) >> 16);
	return h;
}

// 32-bit FNV-1a: start from kxFnvOffsetBasis, then for each byte xor it in
// and multiply by kxFnvPrime.
const uint32_t kxFnvOffsetBasis = 2166136261u;
const uint32_t kxFnvPrime = 16777619u;

// FNV-1a of size bytes at data, continuing from hash (kxFnvOffsetBasis to
// start), for snapshots of state compared bit for bit.
inline uint32_t kxFnvHashBytes(uint32_t hash, const void* data, size_t size)
{
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	// The analyzer does not follow the bytes of the floats callers pass.
	for (size_t i = 0; i < size; i++)
		hash = (hash ^ bytes[i]) * kxFnvPrime;  // NOLINT(clang-analyzer-core.UndefinedBinaryOperatorResult)
	return hash;
}

// FNV-1a over the bytes up to the terminating NUL; each byte is taken as a
// signed char widened to 32 bits.
inline unsigned int kxStringHash(const char* str)
{
	uint32_t h = kxFnvOffsetBasis;
	for (; *str; str++)
		h = (h ^ uint32_t(int32_t(static_cast<signed char>(*str)))) * kxFnvPrime;
	return h;
}

// Key holding an int.
class kxHashInt
{
	int m_uid;

public:
	kxHashInt(int uid = 0) : m_uid(uid) {}
	int getUid1() const { return m_uid; }
	void setUid1(int uid) { m_uid = uid; }
	unsigned int getHash() const { return kxIntegerHash(static_cast<unsigned int>(m_uid)); }
	bool equals(const kxHashInt& other) const { return m_uid == other.m_uid; }
};

// Key holding a pointer. The hash uses the address's low 32 bits; equality
// compares the whole pointer, so addresses that differ only above bit 31
// stay distinct keys.
class kxHashPtr
{
	const void* m_pointer;

public:
	kxHashPtr(const void* ptr = nullptr) : m_pointer(ptr) {}
	const void* getPointer() const { return m_pointer; }
	unsigned int getHash() const
	{
		return kxIntegerHash(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(m_pointer)));
	}
	bool equals(const kxHashPtr& other) const { return m_pointer == other.m_pointer; }
};

// Key referring to a NUL-terminated string that outlives the key; the hash is
// computed once at construction.
class kxHashString
{
	const char* m_string;
	unsigned int m_hash;

public:
	kxHashString(const char* name = "") : m_string(name), m_hash(kxStringHash(name)) {}
	const char* getString() const { return m_string; }
	unsigned int getHash() const { return m_hash; }
	bool equals(const kxHashString& other) const
	{
		return m_string == other.m_string || strcmp(m_string, other.m_string) == 0;
	}
};

// Key must provide getHash() and equals(); Value must be copyable.
template <class Key, class Value>
class kxHashMap
{
	static const int kNoEntry = -1;

	kxAlignedObjectArray<int> m_hashTable;
	kxAlignedObjectArray<int> m_next;
	kxAlignedObjectArray<Value> m_valueArray;
	kxAlignedObjectArray<Key> m_keyArray;

	// Before the first insertion the mask is all ones, so every bucket lies
	// beyond the (empty) table and lookups find nothing.
	unsigned int bucketOf(const Key& key) const { return key.getHash() & (unsigned(m_valueArray.capacity()) - 1u); }

	void link(int index)
	{
		const unsigned int bucket = bucketOf(m_keyArray[index]);
		m_next[index] = m_hashTable[bucket];
		m_hashTable[bucket] = index;
	}

	// Called after the values array grew: one bucket per value slot, and the
	// linkedCount entries linked before are relinked, in index order, under
	// the new mask.
	void growTables(int linkedCount)
	{
		const int newCapacity = m_valueArray.capacity();
		KX_ASSERT(newCapacity > 0 && (newCapacity & (newCapacity - 1)) == 0);
		if (m_hashTable.size() < newCapacity)
		{
			m_hashTable.resize(newCapacity);
			m_next.resize(newCapacity);
			for (int i = 0; i < newCapacity; i++)
			{
				m_hashTable[i] = kNoEntry;
				m_next[i] = kNoEntry;
			}
			for (int i = 0; i < linkedCount; i++)
				link(i);
		}
	}

	// Unlinks entry index from its bucket chain.
	void unlink(int index)
	{
		const unsigned int bucket = bucketOf(m_keyArray[index]);
		int previous = kNoEntry;
		int current = m_hashTable[bucket];
		while (current != index)
		{
			KX_ASSERT(current != kNoEntry);  // index is linked in its bucket
			previous = current;
			current = m_next[current];
		}
		if (previous == kNoEntry)
			m_hashTable[bucket] = m_next[index];
		else
			m_next[previous] = m_next[index];
	}

public:
	void insert(const Key& key, const Value& value)
	{
		const int index = findIndex(key);
		if (index != kNoEntry)
		{
			m_valueArray[index] = value;
			return;
		}
		const int count = m_valueArray.size();
		const int oldCapacity = m_valueArray.capacity();
		m_valueArray.push_back(value);
		m_keyArray.push_back(key);
		if (m_valueArray.capacity() > oldCapacity)
			growTables(count);
		link(count);
	}

	// Removes an entry; the last entry moves into its index.
	void remove(const Key& key)
	{
		const int index = findIndex(key);
		if (index == kNoEntry)
			return;
		unlink(index);
		const int lastIndex = m_valueArray.size() - 1;
		if (index != lastIndex)
		{
			// The last entry takes the freed index: relink it there.
			unlink(lastIndex);
			m_valueArray[index] = m_valueArray[lastIndex];
			m_keyArray[index] = m_keyArray[lastIndex];
			link(index);
		}
		m_valueArray.pop_back();
		m_keyArray.pop_back();
	}

	int size() const { return m_valueArray.size(); }

	const Value* getAtIndex(int index) const { return &m_valueArray[index]; }
	Value* getAtIndex(int index) { return &m_valueArray[index]; }
	const Key& getKeyAtIndex(int index) const { return m_keyArray[index]; }

	// Number of buckets (the values array's capacity once the first entry exists).
	int getBucketCount() const { return m_hashTable.size(); }

	Value* operator[](const Key& key) { return find(key); }
	const Value* operator[](const Key& key) const { return find(key); }

	const Value* find(const Key& key) const
	{
		const int index = findIndex(key);
		return index == kNoEntry ? nullptr : &m_valueArray[index];
	}
	Value* find(const Key& key)
	{
		const int index = findIndex(key);
		return index == kNoEntry ? nullptr : &m_valueArray[index];
	}

	// Entry index of key, or -1.
	int findIndex(const Key& key) const
	{
		const unsigned int bucket = bucketOf(key);
		if (bucket >= unsigned(m_hashTable.size()))
			return kNoEntry;
		int index = m_hashTable[bucket];
		while (index != kNoEntry && !key.equals(m_keyArray[index]))
			index = m_next[index];
		return index;
	}

	void clear()
	{
		m_hashTable.clear();
		m_next.clear();
		m_valueArray.clear();
		m_keyArray.clear();
	}
};

#endif
