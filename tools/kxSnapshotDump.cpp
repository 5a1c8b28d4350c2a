// Prints a decoded listing of a world snapshot file: its chunks (code,
// length, identifier, record structure, count) and a summary of the type
// catalogue, then checks that every structure's fields add up to its length
// and every chunk's length to its records. With --catalogue it also lists
// every catalogue structure field by field.
//
// Exit status: 0 decoded and consistent, 1 malformed or inconsistent, 2 usage
// or the file could not be read.

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/kxChunk.h"
#include "foundation/kxSnapshotReader.h"

namespace
{
void printCode(int32_t code)
{
	unsigned char c[4];
	std::memcpy(c, &code, 4);
	for (unsigned char ch : c)
	{
		if (ch >= 32 && ch < 127)
			putchar(ch);
		else
			printf("\\x%02x", ch);
	}
}

bool readFile(const char* fileName, std::vector<unsigned char>& bytes)
{
	FILE* file = fopen(fileName, "rb");
	if (!file)
		return false;
	unsigned char block[65536];
	size_t n;
	while ((n = fread(block, 1, sizeof(block), file)) > 0)
	{
		bytes.insert(bytes.end(), block, block + n);
		if (bytes.size() > size_t(INT_MAX))
			break;
	}
	const bool ok = !ferror(file) && bytes.size() <= size_t(INT_MAX);
	fclose(file);
	return ok;
}

void printCatalogue(const kxSnapshotCatalogue& catalogue)
{
	for (int s = 0; s < catalogue.getNumStructures(); s++)
	{
		printf("structure %d %s (%d bytes)\n", s, catalogue.getStructureName(s), catalogue.getStructureLength(s));
		for (int f = 0; f < catalogue.getNumFields(s); f++)
			printf("    %s %s (%d)\n", catalogue.getTypeName(catalogue.getFieldType(s, f)),
				   catalogue.getName(catalogue.getFieldName(s, f)), catalogue.getFieldLength(s, f));
	}
}
}  // namespace

int main(int argc, char** argv)
{
	bool listCatalogue = false;
	const char* fileName = nullptr;
	int numFiles = 0;
	for (int i = 1; i < argc; i++)
	{
		if (std::strcmp(argv[i], "--catalogue") == 0)
			listCatalogue = true;
		else
		{
			fileName = argv[i];
			numFiles++;
		}
	}
	if (numFiles != 1)
	{
		fprintf(stderr, "usage: kxSnapshotDump [--catalogue] snapshot-file\n");
		return 2;
	}
	std::vector<unsigned char> bytes;
	if (!readFile(fileName, bytes))
	{
		fprintf(stderr, "kxSnapshotDump: cannot read \"%s\"\n", fileName);
		return 2;
	}

	kxSnapshotReader reader;
	if (!reader.parse(bytes.empty() ? nullptr : bytes.data(), int(bytes.size())))
	{
		fprintf(stderr, "kxSnapshotDump: %s: %s\n", fileName, reader.getError());
		return 1;
	}

	printf("%s: %d bytes, format version %s\n", fileName, int(bytes.size()), reader.getVersion());
	printf("%5s %8s %-6s %8s %6s %7s %s\n", "chunk", "offset", "code", "length", "id", "number", "structure");
	for (int i = 0; i < reader.getNumChunks(); i++)
	{
		const kxSnapshotChunkInfo& chunk = reader.getChunk(i);
		printf("%5d %8d ", i, chunk.m_dataOffset - int(sizeof(kxChunk)));
		printCode(chunk.m_chunkCode);
		const char* structure = reader.getChunkStructureName(i);
		printf("   %8d %6u %7d %s\n", chunk.m_length, chunk.m_oldPtr, chunk.m_number, structure ? structure : "-");
	}
	const kxSnapshotCatalogue& catalogue = reader.getCatalogue();
	const kxSnapshotChunkInfo& dna = reader.getCatalogueChunk();
	printf("catalogue at %d: %d bytes, %d names, %d types, %d structures\n", dna.m_dataOffset - int(sizeof(kxChunk)),
		   dna.m_length, catalogue.getNumNames(), catalogue.getNumTypes(), catalogue.getNumStructures());
	if (listCatalogue)
		printCatalogue(catalogue);

	int status = 0;
	if (!reader.getCatalogue().checkStructureLengths())
	{
		printf("inconsistent catalogue: %s\n", reader.getCatalogue().getError());
		status = 1;
	}
	if (!reader.checkChunkLengths())
	{
		printf("inconsistent chunk: %s\n", reader.getError());
		status = 1;
	}
	if (status == 0)
		printf("structure and chunk lengths consistent\n");
	return status;
}
