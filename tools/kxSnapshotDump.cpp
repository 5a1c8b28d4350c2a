// Prints a decoded listing of a world snapshot file: its chunks (code,
// length, identifier, record structure, count) and a summary of the type
// catalogue, then checks that every structure's fields add up to its length
// and every chunk's length to its records. With --catalogue it also lists
// every catalogue structure field by field.
//
//   kxSnapshotDump [--catalogue] [--] snapshot-file
//
// Only regular files of at most kMaxSnapshotBytes are read (the file's type
// and size are checked on the open file before anything is read), so a
// device, a FIFO or a huge file is refused at once.
//
// Exit status: 0 decoded and consistent, 1 malformed or inconsistent or
// standard output could not be written, 2 usage or the file could not be
// read.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/kxChunk.h"
#include "foundation/kxSnapshotFile.h"
#include "foundation/kxSnapshotReader.h"
#include "tools/kxCommandLine.h"

namespace
{
const char* const kProgram = "kxSnapshotDump";
// Far above any snapshot this system writes (the writers' buffers hold
// 5 MiB), far below what would strain memory.
const off_t kMaxSnapshotBytes = off_t(64) << 20;
const size_t kReadBlock = 65536;

void printUsage(FILE* out)
{
	fprintf(out,
			"usage: %s [--catalogue] [--] snapshot-file\n"
			"  --catalogue  also list every catalogue structure field by field\n"
			"  --help, -h   print this and exit\n"
			"Reads regular files of at most %lld bytes.\n",
			kProgram, (long long)kMaxSnapshotBytes);
}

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

// Reads the whole snapshot file into bytes, or says on standard error why
// not and returns false.
bool readSnapshotFile(const char* fileName, std::vector<unsigned char>& bytes)
{
	// Non-blocking, so that opening a FIFO without a writer returns at once
	// (it is refused below); regular files read as usual.
	const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
	{
		fprintf(stderr, "%s: cannot open \"%s\" (%s)\n", kProgram, fileName, strerror(errno));
		return false;
	}
	struct stat status;
	bool ok = false;
	if (fstat(fd, &status) != 0)
		fprintf(stderr, "%s: cannot examine \"%s\" (%s)\n", kProgram, fileName, strerror(errno));
	else if (!S_ISREG(status.st_mode))
		fprintf(stderr, "%s: \"%s\" is %s, not a snapshot file\n", kProgram, fileName,
				kxSnapshotFile::describeKind(status.st_mode));
	else if (status.st_size > kMaxSnapshotBytes)
		fprintf(stderr, "%s: \"%s\" holds %lld bytes, more than the %lld a snapshot may have\n", kProgram, fileName,
				(long long)status.st_size, (long long)kMaxSnapshotBytes);
	else
	{
		// The size is only a hint: the file may change while it is read,
		// so the limit is kept while reading too.
		bytes.reserve(size_t(status.st_size));
		unsigned char block[kReadBlock];
		ok = true;
		for (;;)
		{
			const ssize_t n = read(fd, block, sizeof(block));
			if (n < 0 && errno == EINTR)
				continue;
			if (n < 0)
			{
				fprintf(stderr, "%s: cannot read \"%s\" (%s)\n", kProgram, fileName, strerror(errno));
				ok = false;
				break;
			}
			if (n == 0)
				break;
			if (off_t(bytes.size()) + n > kMaxSnapshotBytes)
			{
				fprintf(stderr, "%s: \"%s\" grew past %lld bytes while it was read\n", kProgram, fileName,
						(long long)kMaxSnapshotBytes);
				ok = false;
				break;
			}
			bytes.insert(bytes.end(), block, block + n);
		}
	}
	close(fd);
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
	bool optionsEnded = false;
	const char* fileName = nullptr;
	int numFiles = 0;
	for (int i = 1; i < argc; i++)
	{
		const char* arg = argv[i];
		if (!optionsEnded && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0))
		{
			printUsage(stdout);
			return kxFinishOutput(kProgram, 0);
		}
		if (!optionsEnded && std::strcmp(arg, "--catalogue") == 0)
			listCatalogue = true;
		else if (!optionsEnded && std::strcmp(arg, "--") == 0)
			optionsEnded = true;
		else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0')
			return kxUsageError(kProgram, printUsage, "unknown option '%s'", arg);
		else
		{
			fileName = arg;
			numFiles++;
		}
	}
	if (numFiles != 1)
		return kxUsageError(kProgram, printUsage, "%s",
							numFiles == 0 ? "no snapshot file given" : "more than one file given");
	std::vector<unsigned char> bytes;
	if (!readSnapshotFile(fileName, bytes))
		return kxExitUsage;

	kxSnapshotReader reader;
	if (!reader.parse(bytes.empty() ? nullptr : bytes.data(), int(bytes.size())))
	{
		fprintf(stderr, "%s: %s: %s\n", kProgram, fileName, reader.getError());
		return kxExitFailure;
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
	return kxFinishOutput(kProgram, status);
}
