#ifndef KX_SNAPSHOT_CATALOGUE_H
#define KX_SNAPSHOT_CATALOGUE_H

// Read-only view of a snapshot type catalogue (the data of a "DNA1" chunk,
// layout in foundation/kxSerializerCatalogue.h). parse() checks every count,
// index and string against the given length, so any byte string either
// parses or yields an error message; nothing is read out of bounds. The bytes
// are not copied and must outlive this object.

#include <cstdint>

#include "foundation/kxAlignedObjectArray.h"

class kxSnapshotCatalogue
{
public:
	kxSnapshotCatalogue();

	// pointerSize is the byte length of a pointer field in the records
	// described (4 for every snapshot this system writes).
	bool parse(const unsigned char* bytes, int length, int pointerSize = 4);
	// Why the last parse or check failed ("" if it did not).
	const char* getError() const { return m_error; }

	const unsigned char* getBytes() const { return m_bytes; }
	int getLength() const { return m_length; }

	int getNumNames() const { return m_nameOffsets.size(); }
	const char* getName(int i) const { return reinterpret_cast<const char*>(m_bytes + m_nameOffsets[i]); }

	int getNumTypes() const { return m_typeOffsets.size(); }
	const char* getTypeName(int i) const { return reinterpret_cast<const char*>(m_bytes + m_typeOffsets[i]); }
	int getTypeLength(int i) const;

	int getNumStructures() const { return m_structureOffsets.size(); }
	// Byte offset of structure s's entry within the catalogue.
	int getStructureOffset(int s) const { return m_structureOffsets[s]; }
	int getStructureType(int s) const;
	const char* getStructureName(int s) const { return getTypeName(getStructureType(s)); }
	int getStructureLength(int s) const { return getTypeLength(getStructureType(s)); }
	int getNumFields(int s) const;
	int getFieldType(int s, int f) const;
	int getFieldName(int s, int f) const;
	// Bytes field f of structure s covers (element length times array
	// dimensions; pointer fields count pointerSize each), or -1 when the name
	// is malformed or the length absurd.
	int getFieldLength(int s, int f) const;

	// Index of the first structure whose type is named typeName, or -1.
	int findStructure(const char* typeName) const;

	// True when every structure's fields add up to its type length.
	bool checkStructureLengths();

private:
	const unsigned char* m_bytes;
	int m_length;
	int m_pointerSize;
	kxAlignedObjectArray<int> m_nameOffsets;
	kxAlignedObjectArray<int> m_typeOffsets;
	int m_typeLengthOffset;
	kxAlignedObjectArray<int> m_structureOffsets;
	char m_error[160];

	int readInt16(int offset) const;
	int readInt32(int offset) const;
	bool fail(const char* format, ...);
	void reset();
};

#endif
