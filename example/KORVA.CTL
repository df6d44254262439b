GRAPH.TXT
graphs
logs
The Rusty Modem BBS
this line is not used
Yes
Û
yellow
cyan
blue
magenta
green
cyan
GRAPH.HTM
