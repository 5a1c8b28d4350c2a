#ifndef KX_SERIALIZER_CATALOGUE_H
#define KX_SERIALIZER_CATALOGUE_H

// The built-in type catalogue written as the last chunk ("DNA1") of every
// snapshot. It describes each record layout by field type and field name with
// 4-byte pointer fields, so a reader can walk records without compiled-in
// knowledge. Sections, each starting with a 4-character tag, integers
// little-endian:
//   "SDNA" "NAME" int32 count, NUL-terminated field names, zero padding to 4
//   "TYPE" int32 count, NUL-terminated type names, zero padding to 4
//   "TLEN" int16 byte length per type, zero padding to 4
//   "STRC" int32 count, per structure int16 type index, int16 field count,
//          then per field int16 type index and int16 name index
// Names carry their pointer stars and array dimensions ("*m_name", "m_floats[4]").

// Number of entries and size of the built-in catalogue, fixed by the file format.
constexpr int KX_CATALOGUE_NUM_NAMES = 300;
constexpr int KX_CATALOGUE_NUM_TYPES = 72;
constexpr int KX_CATALOGUE_NUM_STRUCTURES = 61;
constexpr int KX_CATALOGUE_LENGTH = 8340;

// The catalogue bytes (built once on first use; lives for the whole process).
const unsigned char* kxGetBuiltInCatalogue();
// Its length in bytes, KX_CATALOGUE_LENGTH.
int kxGetBuiltInCatalogueLength();

#endif
