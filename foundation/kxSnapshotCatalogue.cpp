/*
 * Reads a type catalogue from raw bytes and answers questions about its structures and fields.
 * parse walks the bytes once, checks tags, counts, terminators and indices, and records only
 * offsets; the getters decode from the caller's buffer on every call, so it must outlive their
 * use. checkStructureLengths is a separate pass, for use after a successful parse, that compares
 * field sums with the stored type lengths. Failures return false and leave a message in m_error.
 */
#include "foundation/kxSnapshotCatalogue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/kxAssert.h"

namespace
{
const int kTagLength = 4;
const int kStructureHeaderLength = 4;  // int16 type index, int16 field count
const int kFieldEntryLength = 4;       // int16 type index, int16 name index
// Beyond this a field length means a corrupt name, not a real record.
const long long kMaxFieldLength = 1 << 30;

// Rounds up to a multiple of 4, so 13 becomes 16 and 16 stays. Offsets count from the start of the
// catalogue, not from a memory address.
int alignTo4(int offset) { return (offset + 3) & ~3; }
}  // namespace

kxSnapshotCatalogue::kxSnapshotCatalogue() { reset(); }

void kxSnapshotCatalogue::reset()
{
	m_bytes = nullptr;
	m_length = 0;
	m_pointerSize = 4;
	m_nameOffsets.clear();
	m_typeOffsets.clear();
	m_typeLengthOffset = 0;
	m_structureOffsets.clear();
	m_error[0] = 0;
}

// Always returns false, so that a check can report and leave in one statement. A message longer
// than m_error is cut off.
bool kxSnapshotCatalogue::fail(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	vsnprintf(m_error, sizeof(m_error), format, args);
	va_end(args);
	return false;
}

// Little-endian, whatever the host; callers have checked the bounds.
int kxSnapshotCatalogue::readInt16(int offset) const
{
	KX_ASSERT(offset >= 0 && offset + 2 <= m_length);
	// The int16_t step restores the sign: bytes ff ff give -1, not 65535, which lets parse detect
	// negative lengths and indices.
	return int(int16_t(uint16_t(m_bytes[offset] | (m_bytes[offset + 1] << 8))));
}

int kxSnapshotCatalogue::readInt32(int offset) const
{
	KX_ASSERT(offset >= 0 && offset + 4 <= m_length);
	const uint32_t v = uint32_t(m_bytes[offset]) | (uint32_t(m_bytes[offset + 1]) << 8) |
					   (uint32_t(m_bytes[offset + 2]) << 16) | (uint32_t(m_bytes[offset + 3]) << 24);
	return int(int32_t(v));
}

int kxSnapshotCatalogue::getTypeLength(int i) const { return readInt16(m_typeLengthOffset + 2 * i); }

int kxSnapshotCatalogue::getStructureType(int s) const { return readInt16(m_structureOffsets[s]); }

int kxSnapshotCatalogue::getNumFields(int s) const { return readInt16(m_structureOffsets[s] + 2); }

int kxSnapshotCatalogue::getFieldType(int s, int f) const
{
	// Field 2, for example, starts 4 + 4 * 2 = 12 bytes into the structure's entry, with its name
	// index 2 bytes further on.
	return readInt16(m_structureOffsets[s] + kStructureHeaderLength + kFieldEntryLength * f);
}

int kxSnapshotCatalogue::getFieldName(int s, int f) const
{
	return readInt16(m_structureOffsets[s] + kStructureHeaderLength + kFieldEntryLength * f + 2);
}

bool kxSnapshotCatalogue::parse(const unsigned char* bytes, int length, int pointerSize)
{
	// Drops the results of an earlier parse. A parse that fails later can leave the offset tables
	// partly filled, so queries should follow only a successful one.
	reset();
	m_bytes = bytes;
	m_length = length < 0 ? 0 : length;
	m_pointerSize = pointerSize;
	int pos = 0;

	auto expectTag = [&](const char* tag)
	{
		if (m_length - pos < kTagLength || std::memcmp(m_bytes + pos, tag, kTagLength) != 0)
			return fail("catalogue: expected tag \"%s\" at offset %d", tag, pos);
		pos += kTagLength;
		return true;
	};
	// A count of entries each at least minEntryLength bytes long must fit in
	// what is left, which also bounds every loop below.
	auto readCount = [&](const char* what, int minEntryLength, int* count)
	{
		if (m_length - pos < 4)
			return fail("catalogue: %s count missing at offset %d", what, pos);
		*count = readInt32(pos);
		pos += 4;
		// Dividing the bytes left avoids the overflow that multiplying a huge count could cause.
		if (*count < 0 || *count > (m_length - pos) / minEntryLength)
			return fail("catalogue: %s count %d does not fit the %d bytes left", what, *count, m_length - pos);
		return true;
	};
	auto readStrings = [&](const char* what, kxAlignedObjectArray<int>& offsets)
	{
		int count = 0;
		// The shortest string is a lone terminating zero, hence a minimum of 1 byte per entry.
		if (!readCount(what, 1, &count))
			return false;
		offsets.reserve(count);
		for (int i = 0; i < count; i++)
		{
			if (pos >= m_length)
				return fail("catalogue: %s %d runs past the end", what, i);
			// The search is limited to the bytes left, so an unterminated last string is reported
			// instead of being read past the end.
			const void* end = std::memchr(m_bytes + pos, 0, size_t(m_length - pos));
			if (!end)
				return fail("catalogue: %s %d is not terminated", what, i);
			offsets.push_back(pos);
			pos = int(static_cast<const unsigned char*>(end) - m_bytes) + 1;
		}
		pos = alignTo4(pos);
		if (pos > m_length)
			return fail("catalogue: %s section padding runs past the end", what);
		return true;
	};

	if (!expectTag("SDNA") || !expectTag("NAME") || !readStrings("name", m_nameOffsets))
		return false;
	if (!expectTag("TYPE") || !readStrings("type", m_typeOffsets))
		return false;
	const int numTypes = m_typeOffsets.size();
	const int numNames = m_nameOffsets.size();

	if (!expectTag("TLEN"))
		return false;
	if ((m_length - pos) / 2 < numTypes)
		return fail("catalogue: type lengths run past the end");
	// Must be set before the loop below, because getTypeLength reads through it.
	m_typeLengthOffset = pos;
	pos = alignTo4(pos + 2 * numTypes);
	if (pos > m_length)
		return fail("catalogue: type length padding runs past the end");
	for (int i = 0; i < numTypes; i++)
		if (getTypeLength(i) < 0)
			return fail("catalogue: type %d has negative length %d", i, getTypeLength(i));

	int numStructures = 0;
	if (!expectTag("STRC") || !readCount("structure", kStructureHeaderLength, &numStructures))
		return false;
	m_structureOffsets.reserve(numStructures);
	for (int s = 0; s < numStructures; s++)
	{
		if (m_length - pos < kStructureHeaderLength)
			return fail("catalogue: structure %d runs past the end", s);
		const int type = readInt16(pos);
		const int numFields = readInt16(pos + 2);
		if (type < 0 || type >= numTypes)
			return fail("catalogue: structure %d has type index %d of %d", s, type, numTypes);
		if (numFields < 0 || numFields > (m_length - pos - kStructureHeaderLength) / kFieldEntryLength)
			return fail("catalogue: structure %d has %d fields, more than the bytes left", s, numFields);
		for (int f = 0; f < numFields; f++)
		{
			const int at = pos + kStructureHeaderLength + kFieldEntryLength * f;
			const int fieldType = readInt16(at);
			const int fieldName = readInt16(at + 2);
			if (fieldType < 0 || fieldType >= numTypes || fieldName < 0 || fieldName >= numNames)
				return fail("catalogue: structure %d field %d refers to type %d / name %d", s, f, fieldType, fieldName);
		}
		// Recorded only once all its type and name indices are checked, so getFieldType and
		// getFieldName yield valid indices for every listed structure.
		m_structureOffsets.push_back(pos);
		pos += kStructureHeaderLength + kFieldEntryLength * numFields;
	}
	return true;
}

// Multiplies the element or pointer size by the array dimensions in the name, and returns -1 for
// an unclosed bracket or a result above kMaxFieldLength. "m_floats[4]" of a 4-byte type gives 16.
int kxSnapshotCatalogue::getFieldLength(int s, int f) const
{
	const char* name = getName(getFieldName(s, f));
	// "*m_ptr", "**m_ptrs" and "(*m_func)()" are pointers whatever their type.
	const bool isPointer = name[0] == '*' || name[0] == '(';
	// Count and dimension are each held to 2^30, so their product stays within 64 bits before it
	// is tested.
	long long count = 1;
	for (const char* p = name; *p; p++)
	{
		if (*p != '[')
			continue;
		long long dimension = 0;
		for (p++; *p >= '0' && *p <= '9'; p++)
		{
			dimension = dimension * 10 + (*p - '0');
			if (dimension > kMaxFieldLength)
				return -1;
		}
		if (*p != ']')
			return -1;
		count *= dimension;
		if (count > kMaxFieldLength)
			return -1;
	}
	const long long element = isPointer ? m_pointerSize : getTypeLength(getFieldType(s, f));
	const long long total = element * count;
	return total > kMaxFieldLength ? -1 : int(total);
}

int kxSnapshotCatalogue::findStructure(const char* typeName) const
{
	for (int s = 0; s < getNumStructures(); s++)
		if (std::strcmp(getStructureName(s), typeName) == 0)
			return s;
	return -1;
}

// Depends on the pointer size given to parse: PointerArray sums to 4 + 4 + 4 = 12 with 4-byte
// pointers, but to 16 with 8-byte ones, which would not match a stored 12. Stops at the first
// mismatch.
bool kxSnapshotCatalogue::checkStructureLengths()
{
	for (int s = 0; s < getNumStructures(); s++)
	{
		long long total = 0;
		for (int f = 0; f < getNumFields(s); f++)
		{
			const int fieldLength = getFieldLength(s, f);
			if (fieldLength < 0)
				return fail("structure %d (%s): field \"%s\" has a malformed name", s, getStructureName(s),
							getName(getFieldName(s, f)));
			total += fieldLength;
		}
		if (total != getStructureLength(s))
			return fail("structure %d (%s): fields cover %lld bytes, type length is %d", s, getStructureName(s), total,
						getStructureLength(s));
	}
	m_error[0] = 0;
	return true;
}
