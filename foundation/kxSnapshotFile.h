#ifndef KX_SNAPSHOT_FILE_H
#define KX_SNAPSHOT_FILE_H

// Puts a finished snapshot on disk under a file name so that the name only
// ever holds a whole snapshot, whatever else is at or beside that name.
//
// The bytes go to a temporary file with a name of its own in the target's
// directory, created exclusively (a file or link planted there is never
// opened or followed), flushed to disk and then renamed over the target.
//
// - A target that is a symbolic link is written through: the file it names
//   (following chains of links, relative ones from the link's directory) is
//   replaced, the link stays.
// - An existing target keeps its permission bits; a new one gets 0666 less
//   the umask, as a plain create would.
// - An existing target that is not a regular file (directory, device, FIFO,
//   socket) is refused and left untouched; it is never opened.
// - Several writers at once each either succeed or fail on their own; the
//   name ends up holding one writer's complete snapshot.
//
// Replacing gives the target a new inode: hard links to the old file keep
// the old bytes, and the file's owner becomes the writer.
//
// POSIX only (Linux, the BSDs, macOS).

#include <cstddef>
#include <string>
#include <sys/types.h>

class kxSnapshotFile
{
public:
	// Writes size bytes to fileName as described above. On failure prints one
	// line, "Snapshot not written: <reason>", to standard error, leaves the
	// target (and what it names) as it was, removes its temporary file and
	// returns false.
	static bool write(const char* fileName, const void* bytes, size_t size);

	// The kind of a file that is not a regular one, from the type bits of
	// its mode ("a directory", "a FIFO", ...), as messages about refused
	// files put it.
	static const char* describeKind(mode_t mode);

private:
	explicit kxSnapshotFile(const char* fileName);
	// Closes what is open; removes the temporary file unless it was renamed.
	~kxSnapshotFile();
	kxSnapshotFile(const kxSnapshotFile&) = delete;
	kxSnapshotFile& operator=(const kxSnapshotFile&) = delete;

	// Follows links from the given name to the file to replace, opens its
	// directory and refuses an existing target that is not a regular file.
	bool resolveTarget();
	bool createTemporary();
	bool writeBytes(const void* bytes, size_t size);
	// Renames the temporary file over the target.
	bool publish();
	// Prints the failure line (format filled like printf) and returns false.
	bool fail(const char* format, ...);

	std::string m_fileName;    // the name as given, for messages
	std::string m_targetPath;  // the file to replace, links followed
	std::string m_baseName;    // its last path component
	int m_directory;           // descriptor of its directory, or -1
	bool m_targetExists;
	mode_t m_targetMode;          // permission bits of the existing target
	std::string m_temporaryName;  // in the target's directory
	int m_temporary;              // descriptor of the temporary file, or -1
	bool m_published;
};

#endif
