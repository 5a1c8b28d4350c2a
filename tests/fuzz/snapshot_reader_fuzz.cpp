// Any byte string handed to the snapshot reader either decodes or yields an
// error message: no crash, no hang, no read outside the bytes (the fuzzer's
// buffer is exactly the input, so AddressSanitizer sees any overrun). On a
// decoded snapshot every accessor the dump tool uses is walked, since they
// trust what parse() checked.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/kxSnapshotReader.h"

namespace
{
void require(bool condition, const char* what)
{
	if (!condition)
	{
		fprintf(stderr, "snapshot_reader_fuzz: %s\n", what);
		abort();
	}
}

// Touches every byte of a name so an unterminated one shows as an overrun.
size_t touch(const char* text) { return strlen(text); }

void walkCatalogue(const kxSnapshotCatalogue& catalogue)
{
	for (int i = 0; i < catalogue.getNumNames(); i++)
		touch(catalogue.getName(i));
	for (int i = 0; i < catalogue.getNumTypes(); i++)
	{
		touch(catalogue.getTypeName(i));
		require(catalogue.getTypeLength(i) >= 0, "negative type length accepted");
	}
	for (int s = 0; s < catalogue.getNumStructures(); s++)
	{
		touch(catalogue.getStructureName(s));
		catalogue.getStructureLength(s);
		for (int f = 0; f < catalogue.getNumFields(s); f++)
		{
			touch(catalogue.getTypeName(catalogue.getFieldType(s, f)));
			touch(catalogue.getName(catalogue.getFieldName(s, f)));
			catalogue.getFieldLength(s, f);
		}
	}
	catalogue.findStructure("kxRigidBodyFloatData");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1u << 24))
		return 0;
	kxSnapshotReader reader;
	const int length = int(size);
	if (!reader.parse(size ? data : nullptr, length))
	{
		require(reader.getError()[0] != 0, "rejected without a message");
		require(reader.getNumChunks() == 0, "chunks listed after a failed parse");
		return 0;
	}
	require(reader.getError()[0] == 0, "accepted with an error message");
	touch(reader.getVersion());
	for (int i = 0; i < reader.getNumChunks(); i++)
	{
		const kxSnapshotChunkInfo& chunk = reader.getChunk(i);
		require(chunk.m_length >= 0 && chunk.m_dataOffset >= 0 && chunk.m_dataOffset <= length - chunk.m_length,
				"chunk outside the snapshot");
		if (chunk.m_length > 0)
		{
			volatile unsigned char last = reader.getChunkData(i)[chunk.m_length - 1];
			(void)last;
		}
		if (const char* name = reader.getChunkStructureName(i))
			touch(name);
	}
	const kxSnapshotChunkInfo& dna = reader.getCatalogueChunk();
	require(dna.m_dataOffset <= length - dna.m_length, "catalogue outside the snapshot");

	kxSnapshotCatalogue& catalogue = reader.getCatalogue();
	walkCatalogue(catalogue);
	if (!catalogue.checkStructureLengths())
		require(catalogue.getError()[0] != 0, "inconsistent catalogue without a message");
	if (!reader.checkChunkLengths())
		require(reader.getError()[0] != 0, "inconsistent chunk without a message");
	return 0;
}
