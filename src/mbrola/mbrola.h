// SPDX-License-Identifier: GPL-3.0-or-later
/* Our diphone synthesis library: phoneme lines in, 16-bit samples out.
 *
 * A phoneme line is a phoneme name, its duration in milliseconds and any
 * number of pitch points (a position in percent of the duration, a pitch
 * in Hz), separated by blanks: "a 90 50 120". "_" and "#" are silence,
 * ";" starts a comment, and a line holding only "#" flushes. Lines may be
 * written whole or in pieces; each ends at a line feed (CR LF is fine).
 *
 * Results: init_MBR gives 0 or a negative error; write_MBR and flush_MBR
 * 1, or a negative error; read_MBR the number of samples placed, 0 when
 * none are ready, or a negative error. After a failed call lastError_MBR
 * says which error it was and lastErrorStr_MBR what was wrong; a call that
 * succeeds clears it. */
#ifndef TECLORA_MBROLA_H
#define TECLORA_MBROLA_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
  MBR_OK = 0,
  MBR_ERR_NO_DATABASE = 1,     /* no database open */
  MBR_ERR_DATABASE = 2,        /* the database cannot be opened or is corrupt */
  MBR_ERR_SYNTAX = 3,          /* a malformed phoneme line */
  MBR_ERR_UNKNOWN_PHONEME = 4, /* a phoneme the database does not hold */
  MBR_ERR_MISSING_DIPHONE = 5, /* a pair the database lacks (only with setNoError_MBR(0)) */
  MBR_ERR_ARGUMENT = 6         /* a null pointer or a value out of range */
};

/* Sample formats of readtype_MBR. */
enum { MBR_LIN16 = 0, MBR_LIN8 = 1, MBR_ULAW = 2, MBR_ALAW = 3 };

/* A phoneme given by a parser of the caller's own (setParser_MBR). */
typedef struct MBR_Phone MBR_Phone;
/* Gives the next phoneme, which the library then owns, or null when there
 * is none for now. */
typedef MBR_Phone* (*MBR_NextPhone)(void* user);

int init_MBR(const char* dbpath);
/* rename and clone: blank-separated pairs "old new ...": rename gives a
 * phoneme another name, clone gives it a second one. Either may be null. */
int init_rename_MBR(const char* dbpath, const char* rename, const char* clone);
int write_MBR(const char* line);
int flush_MBR(void);
int read_MBR(short* buffer, int nb_wanted);
/* As read_MBR, in one of the formats MBR_LIN16 ... MBR_ALAW (LIN8 is unsigned). */
int readtype_MBR(void* buffer, int nb_wanted, int type);
void close_MBR(void);
void reset_MBR(void);
int lastError_MBR(void);
/* Copies the last error's text (cut to length - 1 bytes, zero-terminated);
 * gives the error number. */
int lastErrorStr_MBR(char* buffer, int length);
/* On (non-zero): a pair of phonemes the database lacks is joined through
 * silence instead of failing. Unknown phonemes are errors either way. */
void setNoError_MBR(int no_error);
int getNoError_MBR(void);
/* The output sample rate, 16000 by default (8000 to 48000). */
void setFreq_MBR(int freq);
int getFreq_MBR(void);
void setVolumeRatio_MBR(float ratio);
float getVolumeRatio_MBR(void);
void getVersion_MBR(char* buffer, int length);
/* index 0: the database's description; 1: its phonemes; 2: its diphones,
 * one "first-second" a line. Copies as lastErrorStr_MBR does and gives the
 * whole text's length, or -1 (no database, no such index). */
int getDatabaseInfo_MBR(char* buffer, int length, int index);
/* With a parser, flush_MBR and read_MBR take phonemes from it instead of
 * from the written lines; null goes back to the lines. */
void setParser_MBR(MBR_NextPhone next, void* user);

MBR_Phone* init_Phone(const char* name, float length_ms);
/* Forgets the phoneme's pitch points. */
void reset_Phone(MBR_Phone* phone);
void close_Phone(MBR_Phone* phone);
void appendf0_Phone(MBR_Phone* phone, float position_percent, float hz);

#ifdef __cplusplus
}
#endif

#endif
