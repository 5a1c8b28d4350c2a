#ifndef GL_DISPLAY_LIST_H
#define GL_DISPLAY_LIST_H

// One OpenGL display list for geometry that rarely changes: draw(key, emit)
// records what emit() draws into the list the first time and whenever the
// key differs from the one the list was recorded with, then calls the list.
// The key stands for everything the geometry depends on. A list records
// only drawing calls: the state they are drawn in (lighting, texturing,
// matrices) is whatever is current when the list is called.
//
// Needs the GL context the list was made in for draw and for destruction
// once a list exists; a list that was never drawn touches no OpenGL.

class GlDisplayList
{
public:
	GlDisplayList() : m_list(0), m_key(0) {}
	~GlDisplayList();

	GlDisplayList(const GlDisplayList&) = delete;
	GlDisplayList& operator=(const GlDisplayList&) = delete;

	template <typename Emit>
	void draw(unsigned int key, Emit emit)
	{
		if (m_list == 0 || key != m_key)
		{
			beginRecording();
			emit();
			endRecording(key);
		}
		call();
	}

	// Whether a list has been recorded (and with which key).
	bool isRecorded() const { return m_list != 0; }
	unsigned int getKey() const { return m_key; }

private:
	void beginRecording();
	void endRecording(unsigned int key);
	void call() const;

	unsigned int m_list;  // OpenGL list name, 0 while none exists
	unsigned int m_key;
};

#endif
