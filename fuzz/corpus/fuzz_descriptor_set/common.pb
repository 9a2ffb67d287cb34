
Ó
nimbra_common.protonimbra.common")
NimbraPoint
x (Rx
y (Ry"n

NimbraRect2
origin (2.nimbra.common.NimbraPointRorigin
width (Rwidth
height (Rheight"{
NimbraPhoneme
symbol (	Rsymbol
start_ms (RstartMs
duration_ms (R
durationMs
weight (Rweight"Å
NimbraStartPhonemesMessage

session_id (	R	sessionId
role_id (	RroleId!
timestamp_ms (RtimestampMs
text (	Rtext8
phonemes (2.nimbra.common.NimbraPhonemeRphonemes"—
NimbraEndPhonemesMessage

session_id (	R	sessionId
role_id (	RroleId!
timestamp_ms (RtimestampMs 
interrupted (Rinterrupted"ª
!NimbraAudioBufferingChangeMessage
audio_id (	RaudioId
	buffering (R	buffering!
timestamp_ms (RtimestampMs)
buffered_seconds (RbufferedSecondsbproto3