// The data table of the built-in classes. Signature texts are part of the executable format: a
// compiled program names methods by position, so an entry is never moved, renamed or dropped.
#include "core/builtin_classes.h"

#include <iterator>
#include <unordered_map>

namespace vespra {
namespace {

// These accessor descriptions are shared by pointer from kClasses. kIntEnumerable is used by
// array, vector, list, singlelinklist and doublelinklist; kIntPair is used only by matrix and
// kStringKey only by hashtable. Every other class has nullptr. As constexpr objects with static
// storage, their addresses stay valid for the whole process, so the table can hold plain pointers
// to them.
constexpr BuiltinAccessor kIntEnumerable{kTypeInt, 1, true};
// The fields are positional. kIntPair keeps the int type of kIntEnumerable but differs in its
// second and third values. Changing any value here changes every class that points at this object.
constexpr BuiltinAccessor kIntPair{kTypeInt, 2, false};
// This is the only accessor here built on kTypeString, and hashtable is the only class that refers
// to it.
constexpr BuiltinAccessor kStringKey{kTypeString, 1, false};

// object
constexpr BuiltinMethod kObjectMethods[] = {
    {"string:getclass()"}, {"object:getparent()"}, {"string:gettag()"}, {":tag(string)"},
};

// exception
constexpr BuiltinMethod kExceptionMethods[] = {
    {"string:getdata()"}, {"int:geterror()"}, {"string:getfilename()"}, {"int:getlinenumber()"},
    {":free()"},
};

// %task
constexpr BuiltinMethod kTaskMethods[] = {
    {"exception:checktrap()"}, {"exception:emptytrap()"}, {":trap(boolean)"}, {":update()"},
    {":free()"},
};

// %process
constexpr BuiltinMethod kProcessMethods[] = {
    {"string:arg(int)"}, {"int:argcount()"}, {":chain(string)"}, {":chdir(string)"},
    {":chdrive(string)"}, {"string:commandline()"}, {":copyfile(string,string)"},
    {"string:curdir()"}, {"boolean:exist(string)"}, {"string:getdirlist(string)"},
    {"string:getdrivelist()"}, {"string:getdrivetype(int)"}, {"string:getfiledate(string)"},
    {"string:getfileextension(string)"}, {"string:getfilelist(string)"},
    {"string:getfilename(string)"}, {"string:getfilepath(string)"}, {"int:getfilesize(string)"},
    {"string:getfilesubtype(string)"}, {"string:getfiletime(string)"},
    {"string:getfiletype(string)"}, {"string:gethomedir()"}, {"int:getlinecount(string)"},
    {"string:getverbosedirlist(string)"}, {"string:getverbosefilelist(string)"},
    {":mkdir(string)"}, {":movefile(string,string)"}, {":openbrowser(string)"},
    {":openmedia(string)"}, {"string:readentirefile(string)"}, {":removefile(string)"},
    {":rmdir(string)"}, {"string:stripfileextension(string)"}, {":writeentirefile(string,string)"},
};

// %console
constexpr BuiltinMethod kConsoleMethods[] = {
    {":addtimer(int,int)"}, {":autoscroll(boolean)"}, {":autosort2d(boolean)"},
    {":beziercurve(int,int,int,int,int,int,int,int)"}, {":bitmapmode(int,int)"},
    {":bitmapmode(int,int,int,int)"}, {":brush(int)"}, {":brush(int,int)"}, {":centertext(int)"},
    {":centertext(float)"}, {":centertext(string)"}, {":circle(int,int,int,int)"},
    {":cleareventqueue()"}, {":clip(int,int,int,int)"}, {":cls()"}, {":copy(texture)"},
    {":doublebuffer()"}, {":drawtext(charset,int,int,string)"}, {":drawto(int,int)"},
    {":ellipse(int,int,int,int,int)"}, {":fill(int)"}, {":flip()", kMethodLatent}, {":flip180()"},
    {":floodfill(int,int)"}, {"int:getbrushmask()"}, {"int:getbrushop()"},
    {"charset:getcharset()"}, {"int:getconsoleheight()"}, {"string:getconsolename()"},
    {"int:getconsolewidth()"}, {"int:getconsolex()"}, {"int:getconsoley()"},
    {"int:getcursorcolor()"}, {"int:getcursorx()"}, {"int:getcursory()"}, {"int:getevent()"},
    {"int:geteventtype(int)"}, {"int:geteventdata(int)"}, {"int:getfilter()"},
    {"float:getheading()"}, {"int:gethighlight()"}, {"int:getink()"}, {"int:getkey()"},
    {"int:getmode()"}, {"int:getpaper()"}, {"float:getturtlex()"}, {"float:getturtley()"},
    {":gobackward(float)"}, {":goforward(float)"}, {":grayscale()"}, {":hidecursor()"},
    {":highlight(int)"}, {":hline(int,int,int)"}, {":home()"}, {":ink(int)"},
    {"string:input()", kMethodLatent}, {"float:inputnum()", kMethodLatent}, {"boolean:iscursorvisible()"},
    {":line(int,int,int,int)"}, {":line(float,float)"}, {":linefeed()"}, {":loadimage(string)"},
    {":locate(int,int)"}, {":mask(int,int)"}, {":mirrorx()"}, {":mirrory()"},
    {":moveconsole(int,int)"}, {":multiscreenmode(int,int)"}, {":negative()"}, {":paper(int)"},
    {"int:peek(int)"}, {":pendown()"}, {":penup()"}, {":play(string,boolean)"}, {":plot(int,int)"},
    {"int:point(int,int)"}, {":poke(int,int)"}, {":print(int)"}, {":print(float)"},
    {":print(string)"}, {":printat(int,int,int)"}, {":printat(int,int,float)"},
    {":printat(int,int,string)"}, {":printchar(int)"}, {":println(int)"}, {":println(float)"},
    {":println(string)"}, {":rect(int,int,int,int,int)"}, {":removetimer(int)"},
    {":renameconsole(string)"}, {":rescale(int,int,int)"}, {":resizeconsole(int,int)"},
    {":saveimage(string)"}, {":say(string,boolean)"}, {":scroll(int,int,boolean)"},
    {":scroll(int,int,int,int,int,int,boolean)"}, {":sepia()"}, {":setcharset(charset)"},
    {":setcursorcolor(int)"}, {":setfilter(int)"}, {":setheading(float)"},
    {":setposition(float,float)"}, {":showcursor()"}, {":singlebuffer()"},
    {":sleep(int)", kMethodLatent}, {":sort2d()"}, {":sound(int,int)"}, {":stamp(texture,int,int)"},
    {":textmode(int,int)"}, {":textmode(charset,int,int)"},
    {":triangle(int,int,int,int,int,int,int)"}, {":turnleft(float)"}, {":turnright(float)"},
    {":vline(int,int,int)"}, {"int:waitkey()", kMethodLatent}, {"int:waitevent()", kMethodLatent},
    {":render()"}, {":behavior()"}, {"int:getheight()"}, {"int:getwidth()"},
};

// %app
constexpr BuiltinMethod kAppMethods[] = {
    {":autosort2d(boolean)"}, {":autosort3d(boolean)"}, {":clearmessagequeue()"},
    {":closescreen()"}, {"int:delaymessage(object,int,string,int)"}, {"message:dequeuemessage()"},
    {":dispatchmessage(message)"}, {":evolve(entity)"}, {":evolve(entity3d)"}, {":evolve()"},
    {":flip()"}, {"int:getmode()"}, {"int:getscreenheight()"}, {"int:getscreenwidth()"},
    {":gxactivetexture(int)"}, {":gxalignprint(font,int,int,int,int,string)"},
    {":gxalphafunc(int,float)"}, {":gxalphatest(boolean)"}, {":gxbegin(int)"},
    {":gxbeziercurve(int,int,int,int,int,int,int,int)"}, {":gxblend(boolean)"},
    {":gxblendfunc(int,int)"}, {":gxcalllist(int)"}, {":gxcenterchar(font,int,int,int)"},
    {":gxcircle(int,int,int,int)"}, {":gxcliprect(int,int,int,int,int,int)"}, {":gxcls()"},
    {":gxclsdepth()"}, {":gxcylinder(float,float,float,int,int)"}, {":gxdepthfunc(int)"},
    {":gxdepthtest(boolean)"}, {":gxdisk(float,float,int,int)"}, {":gxedgeflag(boolean)"},
    {":gxellipse(int,int,int,int,int)"}, {":gxend()"}, {":gxendlist(int)"},
    {":gxframe(int,int,int,int,int,int,int)"}, {"int:gxgetink()"}, {"float:gxgetlinewidth()"},
    {"int:gxgetpaper()"}, {"float:gxgetpointsize()"}, {":gxgouraudline(int,int,int,int,int,int)"},
    {":gxgouraudrect(int,int,int,int,int,int,int,int)"}, {":gxink(int)"},
    {":gxink(float,float,float)"}, {":gxink(float,float,float,float)"},
    {"boolean:gxisalphatest()"}, {"boolean:gxisblend()"}, {"boolean:gxisdepthtest()"},
    {"boolean:gxislighting()"}, {":gxlighting(boolean)"},
    {":gxline(int,int,int,int)", kMethodOverloadAlways}, {":gxlinestipple(int,int)"},
    {":gxlinewidth(float)"}, {":gxloadidentity()"},
    {":gxlookat(float,float,float,float,float,float,float,float,float)"},
    {":gxmultitexcoord(int,float,float)"}, {"int:gxnewlist()"}, {":gxnocliprect()"},
    {":gxnode(int)"}, {":gxnolinestipple()"}, {":gxnormal(float,float,float)"}, {":gxpaper(int)"},
    {":gxpartialdisk(float,float,int,int,float,float)"}, {":gxplot(int,int)"},
    {":gxpointsize(float)"}, {":gxpopmatrix()"}, {":gxprint(font,int,int,string)"},
    {":gxprint(font3d,float,float,string)"}, {":gxprint(font3d,texture,float,float,string)"},
    {":gxprintchar(font,int,int,int)"}, {":gxpushmatrix()"}, {":gxrect(int,int,int,int,int)"},
    {":gxrender(entity)"}, {":gxrender(entity3d)"}, {":gxrender()"}, {":gxrotate(float)"},
    {":gxrotate(float,float,float,float)"}, {":gxscale(float,float)"},
    {":gxscale(float,float,float)"}, {":gxsphere(float,int,int)"}, {":gxstamp(texture,int,int)"},
    {":gxtexcoord(float,float)"}, {":gxtexmap(texture)"}, {":gxtexrect(texture,int,int,int,int)"},
    {":gxtranslate(int,int)"}, {":gxtranslate(float,float,float)"},
    {":gxtriangle(int,int,int,int,int,int,int)"}, {":gxvertex(float,float,float)"},
    {":gxvsync(boolean)"}, {":orthomode()"}, {"boolean:peekmessagequeue()"},
    {":perspectivemode()"}, {"int:pulsemessage(object,int,string,int,int)"},
    {":removemessage(int)"}, {":screen()"}, {":screen(int,int)"}, {":screen(int,int,int)"},
    {":sendmessage(object,int,string)"}, {":sort2d()"}, {":sort3d()"}, {":behavior()"},
    {":gxtexquad(texture,int,int,int,int,int,int,int,int)"},
};

// entity
constexpr BuiltinMethod kEntityMethods[] = {
    {":allowdblclicked(boolean)"}, {":blend(float)"}, {":center()"},
    {"int:delaymessage(object,int,string,int)"}, {":disable()"}, {":enable()"},
    {"float:getblend()"}, {"int:getdepth()"}, {"int:getmouseovernode()"}, {"int:getnodeclicked()"},
    {"float:getrotate()"}, {"int:gettint()"}, {"string:gettooltip()"}, {"int:getxpos()"},
    {"float:getxscale()"}, {"int:getypos()"}, {"float:getyscale()"}, {"boolean:gotfocus()"},
    {":hide()"}, {"boolean:isclicked()"}, {"boolean:isenabled()"}, {"boolean:ismouseover()"},
    {"boolean:ismouseovernode(int)"}, {"boolean:isnodeclicked(int)"}, {"boolean:isrunning()"},
    {"boolean:isvisible()"}, {":move(int,int)"}, {":movedir(float,float)"}, {":moverel(int,int)"},
    {"int:pulsemessage(object,int,string,int,int)"}, {":rotate(float)"}, {":scale(float)"},
    {":scale(float,float)"}, {":sendmessage(object,int,string)"}, {":setdepth(int)"},
    {":setfocus()"}, {":setrotate(float)"}, {":settooltip(string)"}, {":setxpos(int)"},
    {":setxscale(float)"}, {":setypos(int)"}, {":setyscale(float)"}, {":show()"}, {":start()"},
    {":stop()"}, {":tint(int)"},
};

// entity3d
constexpr BuiltinMethod kEntity3dMethods[] = {
    {":blend(float)"}, {":center()"}, {"int:delaymessage(object,int,string,int)"}, {":disable()"},
    {":enable()"}, {"float:getblend()"}, {"int:gettint()"}, {"float:getxpos()"},
    {"float:getxrotate()"}, {"float:getxscale()"}, {"float:getypos()"}, {"float:getyrotate()"},
    {"float:getyscale()"}, {"float:getzpos()"}, {"float:getzrotate()"}, {"float:getzscale()"},
    {":hide()"}, {"boolean:isenabled()"}, {"boolean:isrunning()"}, {"boolean:isvisible()"},
    {":move(float,float,float)"}, {":moverel(float,float,float)"},
    {"int:pulsemessage(object,int,string,int,int)"}, {":rotate(float,float,float)"},
    {":scale(float)"}, {":scale(float,float,float)"}, {":sendmessage(object,int,string)"},
    {":setxpos(float)"}, {":setxrotate(float)"}, {":setxscale(float)"}, {":setypos(float)"},
    {":setyrotate(float)"}, {":setyscale(float)"}, {":setzpos(float)"}, {":setzrotate(float)"},
    {":setzscale(float)"}, {":show()"}, {":start()"}, {":stop()"}, {":tint(int)"},
};

// message
constexpr BuiltinMethod kMessageMethods[] = {
    {"int:getbody()"}, {"string:getdata()"}, {"int:gettimestamp()"}, {"boolean:isfrom(object)"},
    {"boolean:isto(object)"}, {":free()"},
};

// rng
constexpr BuiltinMethod kRngMethods[] = {
    {"int:getseed()"}, {"int:range(int,int)"}, {"float:range(float,float)"}, {"float:rnd()"},
    {":setseed(int)"}, {":constructor(int)"}, {":free()"},
};

// databank
constexpr BuiltinMethod kDatabankMethods[] = {
    {":clear()"}, {"int:peek(int)"}, {"float:peekfloat(int)"}, {"int:peekint(int)"},
    {":poke(int,int)"}, {":pokefloat(int,float)"}, {":pokeint(int,int)"}, {":constructor(int)"},
    {"string:cast()"}, {":free()"},
};

// bitarray
constexpr BuiltinMethod kBitarrayMethods[] = {
    {":andarray(bitarray)"}, {":calcbit(int,int)"}, {"int:firstfalse()"}, {"int:firsttrue()"},
    {"boolean:getbit(int)"}, {"int:lastfalse()"}, {"int:lasttrue()"}, {"int:nextfalse(int)"},
    {"int:nexttrue(int)"}, {":orarray(bitarray)"}, {"int:prevfalse(int)"}, {"int:prevtrue(int)"},
    {":resetall()"}, {":resetbit(int)"}, {":setall()"}, {":setbit(int)"}, {":toggleall()"},
    {":togglebit(int)"}, {":xorarray(bitarray)"}, {":constructor(int)"}, {"int:cast()"},
    {":free()"},
};

// array
constexpr BuiltinMethod kArrayMethods[] = {
    {":clear()"}, {"boolean:contains(class)"}, {":delete(int)"}, {":dim(int)"},
    {":exchange(int,int)"}, {":fill(class)"}, {"int:find(class)"}, {":insert(int,class)"},
    {"int:lbound()"}, {":redim(int)"}, {":redimpreserve(int)"}, {":reverse(int,int)"},
    {":shuffle(int,int)"}, {":sort(int,int)"}, {"int:ubound()"}, {":undim()"}, {":constructor()"},
    {":free()"},
};

// matrix
constexpr BuiltinMethod kMatrixMethods[] = {
    {":add(matrix,matrix)"}, {":clear()"}, {":dim(int,int)"}, {":exchange(int,int,int,int)"},
    {":fill(class)"}, {"int:getheight()"}, {"int:getwidth()"}, {":identity()"},
    {":invert(matrix)"}, {":multiply(matrix,matrix)"}, {":redim(int,int)"},
    {":redimpreserve(int,int)"}, {":scalarmultiply(matrix,class)"}, {":subtract(matrix,matrix)"},
    {":transpose(matrix)"}, {":undim()"}, {":constructor()"}, {":free()"},
};

// vector
constexpr BuiltinMethod kVectorMethods[] = {
    {"int:add(class)"}, {":clear()"}, {"boolean:contains(class)"}, {":delete(int)"},
    {":enqueue(class)"}, {":exchange(int,int)"}, {"int:find(class)"}, {"class:first()"},
    {"int:getcount()"}, {":insert(int,class)"}, {"boolean:isempty()"}, {"class:last()"},
    {":move(int,int)"}, {":remove(class)"}, {":reverse(int,int)"}, {":shuffle()"}, {":sort()"},
    {":constructor()"}, {":free()"},
};

// hashtable
constexpr BuiltinMethod kHashtableMethods[] = {
    {":clear()"}, {":delete(string)"}, {"class:find(string)"}, {"int:getcount()"},
    {":insert(string,class)"}, {":constructor()"}, {":free()"},
};

// list
constexpr BuiltinMethod kListMethods[] = {
    {":addhead(class)"}, {":addtail(class)"}, {":clear()"}, {"boolean:contains(class)"},
    {":delete(int)"}, {":enqueue(class)"}, {"int:find(class)"}, {"int:getcount()"},
    {"class:gethead()"}, {"class:gettail()"}, {":insert(int,class)"}, {"boolean:isempty()"},
    {"int:locate(class)"}, {":moveitemdown(class)"}, {":moveitemtohead(class)"},
    {":moveitemtotail(class)"}, {":moveitemup(class)"}, {":remove(class)"}, {"class:removehead()"},
    {"class:removetail()"}, {":sort()"}, {":constructor()"}, {":free()"},
};

// stack
constexpr BuiltinMethod kStackMethods[] = {
    {":clear()"}, {"int:getcount()"}, {"boolean:isempty()"}, {"class:peek()"}, {"class:pop()"},
    {":push(class)"}, {":constructor()"}, {":free()"},
};

// queue
constexpr BuiltinMethod kQueueMethods[] = {
    {":clear()"}, {"class:dequeue()"}, {":enqueue(class)"}, {"int:getcount()"},
    {"boolean:isempty()"}, {"class:peek()"}, {":constructor()"}, {":free()"},
};

// deque
constexpr BuiltinMethod kDequeMethods[] = {
    {":clear()"}, {"int:getcount()"}, {"boolean:isempty()"}, {"class:peekback()"},
    {"class:peekfront()"}, {"class:popback()"}, {"class:popfront()"}, {":pushback(class)"},
    {":pushfront(class)"}, {":constructor()"}, {":free()"},
};

// singlelinklist
constexpr BuiltinMethod kSingleLinkListMethods[] = {
    {"int:add(class)"}, {":clear()"}, {"boolean:contains(class)"}, {":delete(int)"},
    {":deleteatcursor()"}, {":enqueue(class)"}, {"int:find(class)"}, {"class:first()"},
    {"int:getcount()"}, {":insert(int,class)"}, {":insertatcursor(class)"}, {":insertionsort()"},
    {"boolean:isafterlast()"}, {"boolean:isbeforefirst()"}, {"boolean:isempty()"},
    {"class:last()"}, {"int:locate(class)"}, {":movebeforefirst()"}, {":movenext()"},
    {"class:peek()"}, {":remove(class)"}, {":sort()"}, {":constructor()"}, {":free()"},
};

// doublelinklist
constexpr BuiltinMethod kDoubleLinkListMethods[] = {
    {"int:add(class)"}, {":clear()"}, {"boolean:contains(class)"}, {":delete(int)"},
    {":deleteatcursor()"}, {":enqueue(class)"}, {"int:find(class)"}, {"class:first()"},
    {"int:getcount()"}, {":insert(int,class)"}, {":insertatcursor(class)"}, {":insertionsort()"},
    {"boolean:isafterlast()"}, {"boolean:isbeforefirst()"}, {"boolean:isempty()"},
    {"class:last()"}, {"int:locate(class)"}, {":moveafterlast()"}, {":movebeforefirst()"},
    {":movenext()"}, {":moveprev()"}, {"class:peek()"}, {":remove(class)"}, {":sort()"},
    {":constructor()"}, {":free()"},
};

// skiplist
constexpr BuiltinMethod kSkipListMethods[] = {
    {":add(class)"}, {":clear()"}, {":delete()"}, {"int:find(class)"}, {"int:getcount()"},
    {"boolean:isafterlast()"}, {"boolean:isbeforefirst()"}, {"boolean:isempty()"},
    {":moveafterlast()"}, {":movebeforefirst()"}, {":movenext()"}, {":moveprev()"},
    {"class:peek()"}, {":remove(class)"}, {":constructor()"}, {":free()"},
};

// binarytree
constexpr BuiltinMethod kBinaryTreeMethods[] = {
    {":clear()"}, {":delete(class)"}, {"int:insertat(int,int,class)"}, {"int:root()"},
    {":constructor()"}, {":free()"},
};

// binarysearchtree
constexpr BuiltinMethod kBinarySearchTreeMethods[] = {
    {":clear()"}, {":delete(class)"}, {"boolean:find(class)"}, {":insert(class)"},
    {":constructor()"}, {":free()"},
};

// priorityqueue
constexpr BuiltinMethod kPriorityQueueMethods[] = {
    {":clear()"}, {"class:dequeue()"}, {":enqueue(class)"}, {"int:getcount()"},
    {"boolean:isempty()"}, {"class:peek()"}, {":constructor()"}, {":free()"},
};

// priorityqueueex
constexpr BuiltinMethod kPriorityQueueExMethods[] = {
    {":changepriority(int)"}, {":clear()"}, {"class:dequeue()"}, {"int:enqueue(class)"},
    {"int:getcount()"}, {"boolean:isempty()"}, {"class:peek()"}, {":remove(int)"},
    {":constructor()"}, {":free()"},
};

// file
constexpr BuiltinMethod kFileMethods[] = {
    {":close()"}, {"boolean:eof()"}, {"string:get(int)"}, {"string:getfilename()"},
    {"boolean:isclosed()"}, {"boolean:isopen()"}, {"int:lof()"}, {":open(string,string)"},
    {":put(string)"}, {"string:read()"}, {":seek(int)"}, {":write(string)"}, {":writeln(string)"},
    {":constructor()"}, {":destructor()"}, {":free()"},
};

// tcp
constexpr BuiltinMethod kTcpMethods[] = {
    {":close()"}, {"boolean:eof()"}, {":open(string,string)"}, {":openport(int,string)"},
    {"string:read()"}, {"string:recv(int)"}, {":send(string)"}, {":write(string)"},
    {":writeln(string)"}, {":constructor()"}, {":destructor()"}, {":free()"},
};

// ftp
constexpr BuiltinMethod kFtpMethods[] = {
    {":chdir(string)"}, {"string:curdir()"}, {"string:getdirlist()"}, {":getfile(string,string)"},
    {"string:getfilelist()"}, {":mkdir(string)"}, {":movefile(string,string)"},
    {":putfile(string,string)"}, {":removefile(string)"}, {":constructor(string,string,string)"},
    {":destructor()"}, {":free()"},
};

// database
constexpr BuiltinMethod kDatabaseMethods[] = {
    {":close()"}, {":submit(string)"}, {":open(string)"}, {":constructor()"}, {":destructor()"},
};

// recordset
constexpr BuiltinMethod kRecordsetMethods[] = {
    {"boolean:bof()"}, {"boolean:eof()"}, {"string:getfield(int)"}, {"string:getfield(string)"},
    {"int:getcolumncount()"}, {"string:getcolumnname(int)"}, {"int:getrowcount()"},
    {":movefirst()"}, {":movelast()"}, {":movenext()"}, {":moveprev()"}, {":moveto(int)"},
    {":constructor(database,string)"}, {":destructor()"},
};

// xml
constexpr BuiltinMethod kXmlMethods[] = {
    {":addchild(int,int)"}, {"int:addsimplechild(int,string,string)"}, {"int:attribcount(int)"},
    {"boolean:attribexists(int,string)"}, {"string:attribname(int,int)"},
    {"string:attribtostring(int)"}, {"string:attribvalue(int,string)"}, {"int:child(int)"},
    {"string:childdata(int)"}, {"string:clean(string)"},
    {"int:findnode(int,int,string,string,string)"}, {"string:getchildtagdata(int,string)"},
    {"string:gettag(int)"}, {"int:nextsibling(int)"}, {"string:nodetostring(int,int)"},
    {"int:parent(int)"}, {":setattrib(int,string,string)"}, {"string:treetostring(int,boolean)"},
    {"string:unclean(string)"}, {":constructor(string)"}, {":free()"},
};

// shape
constexpr BuiltinMethod kShapeMethods[] = {
    {"int:getfillcolor()"}, {"int:getlinecolor()"}, {"int:getlinewidth()"},
    {":setcoords(int,int,int,int)"}, {":setfillcolor(int)"}, {":setlinecolor(int)"},
    {":setlinewidth(int)"}, {":constructor(int,int,int,int,int)", kMethodOverloadAlways}, {":render()"},
};

// texture
constexpr BuiltinMethod kTextureMethods[] = {
    {":adjusthsv(float,float,float)"}, {":adjustrgb(float,float,float)"},
    {":autorefresh(boolean)"}, {":beziercurve(int,int,int,int,int,int,int,int)"},
    {":blobs(int,int,boolean)"}, {":blur()"}, {":brush(int)"}, {":brush(int,int)"},
    {":cellmachine(int,int)"}, {":checkerboard(int,int,int,int)"}, {":circle(int,int,int,int)"},
    {":clip(int,int,int,int)"}, {":cls()"}, {":copy(texture)"}, {":dilate()"},
    {":drawtext(charset,int,int,string)"}, {":drawto(int,int)"}, {":edgehorizontal()"},
    {":edgevertical()"}, {":ellipse(int,int,int,int,int)"}, {":emboss()"}, {":equalizefull()"},
    {":equalizestretch()"}, {":erode()"}, {":fill(int)"}, {":flip180()"}, {":floodfill(int,int)"},
    {"int:getbrushmask()"}, {"int:getbrushop()"}, {"int:getcursorx()"}, {"int:getcursory()"},
    {"int:getfilter()"}, {"float:getheading()"}, {"int:getheight()"}, {"int:getimageheight()"},
    {"int:getimagewidth()"}, {"int:getink()"}, {"float:getturtlex()"}, {"float:getturtley()"},
    {"int:getwidth()"}, {":gobackward(float)"}, {":goforward(float)"}, {":grayscale()"},
    {":hline(int,int,int)"}, {":home()"}, {":ink(int)"}, {":invert()"}, {":kaleidoscope(int)"},
    {":line(int,int,int,int)"}, {":line(float,float)"}, {":loadimage(string)"}, {":logpolar()"},
    {":maketilable(int)"}, {":mask(int,int)"}, {":median()"}, {":mirrorx()"}, {":mirrory()"},
    {":movedistort(int,int)"}, {":negative()"}, {":noise(int,int)"}, {":particle(float)"},
    {"int:peek(int)"}, {":pendown()"}, {":penup()"}, {":perlinnoise(int,int,int,int,int,boolean)"},
    {":pixels(int,int)"}, {":plot(int,int)"}, {"int:point(int,int)"}, {":poke(int,int)"},
    {":rect(int,int,int,int,int)"}, {":refresh()"}, {":rescale(int,int,int)"},
    {":saveimage(string)"}, {":scalehsv(float,float,float)"}, {":scalergb(float,float,float)"},
    {":scroll(int,int,boolean)"}, {":scroll(int,int,int,int,int,int,boolean)"}, {":sculpture()"},
    {":sepia()"}, {":setfilter(int)"}, {":setheading(float)"}, {":setposition(float,float)"},
    {":sharpen()"}, {":sinedistort(float,float,float,float)"}, {":sineplasma(float,float,float)"},
    {":sinergb(float,float,float)"}, {":stamp(texture,int,int)"},
    {":subplasma(int,int,int,boolean)"}, {":tile()"}, {":triangle(int,int,int,int,int,int,int)"},
    {":tunnel(float)"}, {":turnleft(float)"}, {":turnright(float)"}, {":twirl(float,float)"},
    {":vline(int,int,int)"}, {":constructor(int,int,int)"}, {":constructor(string,int)"},
    {":constructor(string,int,int,int)"}, {":constructor(string,int,int)"}, {"string:cast()"},
    {":destructor()"}, {":free()"},
};

// sprite
constexpr BuiltinMethod kSpriteMethods[] = {
    {"int:getheight()"}, {"texture:gettexture()"}, {"int:getwidth()"}, {"boolean:hit(sprite)"},
    {"boolean:hitex(sprite)"}, {":movespr(float,float)"}, {":resize(int,int)"},
    {":settexture(texture)"}, {":constructor(texture)"}, {":constructor(texture,int,int)"},
    {":render()"}, {":update()"}, {":free()"},
};

// font
constexpr BuiltinMethod kFontMethods[] = {
    {"int:getcharwidth(int)"}, {"int:getheight()"}, {"int:getpointsize()"},
    {"int:getstringwidth(string)"}, {"boolean:isavailable(int)"}, {"boolean:isbold()"},
    {"boolean:isfixedwidth()"}, {"boolean:isitalics()"}, {"boolean:isunderline()"},
    {"string:strip(string)"}, {":constructor(string,int,boolean,boolean,boolean)"},
    {":constructor(string,int)"}, {"string:cast()"}, {":destructor()"}, {":free()"},
};

// charset
constexpr BuiltinMethod kCharsetMethods[] = {
    {":clear(int)"}, {":mapall()"}, {":mapchar(int,int)"}, {":mapchars(int,int,int)"},
    {":mapthesechars(string,int)"}, {":palette(int,int)"}, {":refresh()"},
    {":scroll(int,int,int,boolean)"}, {":translatechar(int)"}, {":write(int,int,string)"},
    {":constructor(texture,int,int,int,int)"},
};

// text
constexpr BuiltinMethod kTextMethods[] = {
    {"int:getbgcolor()"}, {"int:getcolor()"}, {"font:getfont()"}, {"int:gethalign()"},
    {"int:getheight()"}, {"float:getnumber()"}, {"string:gettext()"}, {"int:getvalign()"},
    {"int:getwidth()"}, {":halign(int)"}, {":setbgcolor(int)"}, {":setcolor(int)"},
    {":setfont(font)"}, {":setnumber(float)"}, {":settext(string)"}, {":valign(int)"},
    {":constructor(string)"}, {":constructor(font,string)"}, {":render()"}, {":free()"},
};

// textmap
constexpr BuiltinMethod kTextmapMethods[] = {
    {":autoscroll(boolean)"}, {":centertext(int)"}, {":centertext(float)"},
    {":centertext(string)"}, {":cls()"}, {"charset:getcharset()"}, {"int:getcursorcolor()"},
    {"int:getcursorx()"}, {"int:getcursory()"}, {"int:getheight()"}, {"int:gethighlight()"},
    {"int:getink()"}, {"int:getwidth()"}, {":hidecursor()"}, {":highlight(int)"}, {":ink(int)"},
    {"boolean:iscursorvisible()"}, {":linefeed()"}, {":locate(int,int)"}, {"int:peek(int)"},
    {":poke(int,int)"}, {":print(int)"}, {":print(float)"}, {":print(string)"},
    {":printat(int,int,int)"}, {":printat(int,int,float)"}, {":printat(int,int,string)"},
    {":printchar(int)"}, {":println(int)"}, {":println(float)"}, {":println(string)"},
    {":scroll(int,int,boolean)"}, {":scroll(int,int,int,int,int,int,boolean)"},
    {":setcharset(charset)"}, {":setcursorcolor(int)"}, {":showcursor()"},
    {":constructor(int,int)"}, {":constructor(charset,int,int)"}, {":render()"}, {":behavior()"},
    {":free()"},
};

// textlayer
constexpr BuiltinMethod kTextLayerMethods[] = {
    {":autoscroll(boolean)"}, {":centertext(int)"}, {":centertext(float)"},
    {":centertext(string)"}, {":cls()"}, {"charset:getcharset()"}, {"int:getcursorcolor()"},
    {"int:getcursorx()"}, {"int:getcursory()"}, {"int:getheight()"}, {"int:gethighlight()"},
    {"int:getink()"}, {"int:getwidth()"}, {":hidecursor()"}, {":highlight(int)"}, {":ink(int)"},
    {"boolean:iscursorvisible()"}, {":linefeed()"}, {":locate(int,int)"}, {":print(int)"},
    {":print(float)"}, {":print(string)"}, {":printat(int,int,int)"}, {":printat(int,int,float)"},
    {":printat(int,int,string)"}, {":printchar(int)"}, {":println(int)"}, {":println(float)"},
    {":println(string)"}, {":scroll(int,int,boolean)"},
    {":scroll(int,int,int,int,int,int,boolean)"}, {":setcharset(charset)"},
    {":setcursorcolor(int)"}, {":showcursor()"}, {":constructor(int,int)"},
    {":constructor(charset,int,int)"}, {":constructor(textmap)"}, {":render()"}, {":free()"},
};

// bitmaplayer
constexpr BuiltinMethod kBitmapLayerMethods[] = {
    {":autorefresh(boolean)"}, {":beziercurve(int,int,int,int,int,int,int,int)"}, {":brush(int)"},
    {":brush(int,int)"}, {":circle(int,int,int,int)"}, {":clip(int,int,int,int)"}, {":cls()"},
    {":copy(texture)"}, {":drawtext(charset,int,int,string)"}, {":drawto(int,int)"},
    {":ellipse(int,int,int,int,int)"}, {":fill(int)"}, {":flip180()"}, {":floodfill(int,int)"},
    {"int:getbrushmask()"}, {"int:getbrushop()"}, {"int:getcursorx()"}, {"int:getcursory()"},
    {"int:getfilter()"}, {"float:getheading()"}, {"int:getheight()"}, {"int:getink()"},
    {"float:getturtlex()"}, {"float:getturtley()"}, {"int:getwidth()"}, {":gobackward(float)"},
    {":goforward(float)"}, {":grayscale()"}, {":hline(int,int,int)"}, {":home()"}, {":ink(int)"},
    {":line(int,int,int,int)"}, {":line(float,float)"}, {":loadimage(string)"}, {":mask(int,int)"},
    {":mirrorx()"}, {":mirrory()"}, {":negative()"}, {"int:peek(int)"}, {":pendown()"},
    {":penup()"}, {":plot(int,int)"}, {"int:point(int,int)"}, {":poke(int,int)"},
    {":rect(int,int,int,int,int)"}, {":refresh()"}, {":rescale(int,int,int)"},
    {":saveimage(string)"}, {":scroll(int,int,boolean)", kMethodOverloadNever},
    {":scroll(int,int,int,int,int,int,boolean)", kMethodOverloadNever}, {":sepia()"},
    {":setfilter(int)"}, {":setheading(float)"}, {":setposition(float,float)"},
    {":stamp(texture,int,int)"}, {":triangle(int,int,int,int,int,int,int)"}, {":turnleft(float)"},
    {":turnright(float)"}, {":vline(int,int,int)"}, {":constructor(int,int,int)"},
    {":constructor(string,int)"}, {":constructor(string,int,int,int)"},
    {":constructor(string,int,int)"}, {":constructor(texture)"}, {":render()"}, {":free()"},
};

// light
constexpr BuiltinMethod kLightMethods[] = {
    {"int:getambient()"}, {"int:getdiffuse()"}, {"int:getspecular()"}, {"int:getw()"},
    {"int:getx()"}, {"int:gety()"}, {"int:getz()"}, {"boolean:isturnedon()"}, {":setambient(int)"},
    {":setdiffuse(int)"}, {":setposition(float,float,float,float)"}, {":setspecular(int)"},
    {":turnoff()"}, {":turnon()"}, {":constructor(float,float,float,float)"},
};

// fog
constexpr BuiltinMethod kFogMethods[] = {
    {"int:getcolor()"}, {"float:getdensity()"}, {"float:getend()"}, {"int:getfilter()"},
    {"float:getstart()"}, {"boolean:isturnedon()"}, {":setcolor(int)"}, {":setdensity(float)"},
    {":setfilter(int)"}, {":setrange(float,float)"}, {":turnoff()"}, {":turnon()"},
    {":constructor(float,float,float)"},
};

// font3d
constexpr BuiltinMethod kFont3dMethods[] = {
    {"float:getcharheight(int)"}, {"float:getcharwidth(int)"}, {"float:getstringheight(string)"},
    {"float:getstringwidth(string)"}, {":constructor(string,int,boolean,boolean,float,float)"},
    {":destructor()"}, {":free()"},
};

// text3d
constexpr BuiltinMethod kText3dMethods[] = {
    {"int:getcolor()"}, {"font3d:getfont3d()"}, {"int:gethalign()"}, {"float:getheight()"},
    {"float:getnumber()"}, {"string:gettext()"}, {"texture:gettexture()"}, {"int:getvalign()"},
    {"float:getwidth()"}, {":halign(int)"}, {":setcolor(int)"}, {":setfont3d(font3d)"},
    {":setnumber(float)"}, {":settext(string)"}, {":settexture(texture)"}, {":valign(int)"},
    {":constructor(string)"}, {":constructor(font3d,string)"}, {":render()"}, {":free()"},
};

// audio
constexpr BuiltinMethod kAudioMethods[] = {
    {"int:getlength()"}, {"int:getposition()"}, {"boolean:ispaused()"}, {"boolean:isplaying()"},
    {"boolean:isstopped()"}, {":pause()"}, {":play()"}, {":seek(int)"}, {":stop()"},
    {":constructor(string)"}, {"string:cast()"}, {":destructor()"}, {":free()"},
};

// Override lists name inherited signatures that the class answers with its own handler. Each text
// is spelled exactly as it appears in an ancestor's table, including the return-type prefix. Here
// ":free()" is the last entry of kTaskMethods, the table of %process's parent.
constexpr std::string_view kProcessOverrides[] = {":free()"};
// %console's parent is %process, whose own table holds neither text. Both ":update()" and
// ":free()" come from kTaskMethods two levels up, so an override list may name signatures from any
// ancestor, not only the direct parent.
constexpr std::string_view kConsoleOverrides[] = {":update()", ":free()"};
// %app is also a child of %process. Unlike %console, it lists only ":free()" and not ":update()".
constexpr std::string_view kAppOverrides[] = {":free()"};
// splaytree and redblacktree keep binarysearchtree's positions and replace these six handlers.
constexpr std::string_view kSearchTreeOverrides[] = {
    ":clear()", ":delete(class)", "boolean:find(class)", ":insert(class)", ":constructor()", ":free()",
};
// A charset answers the font queries from its own record.
constexpr std::string_view kCharsetOverrides[] = {
    ":free()", "int:getcharwidth(int)", "int:getheight()", "int:getpointsize()", "int:getstringwidth(string)",
    "boolean:isavailable(int)", "boolean:isbold()", "boolean:isfixedwidth()", "boolean:isitalics()",
    "boolean:isunderline()", "string:strip(string)", "string:cast()", ":destructor()",
};

// Each entry gives, in order: id, class name, parent id (0 only for object), a per-class number
// not read in this file, the class's own method table, its override list, and its accessor
// pointer. Classes with an empty method table, such as collection, map, tree or stream, add no
// signatures of their own. Splaytree and redblacktree also have empty tables and differ from
// binarysearchtree only through kSearchTreeOverrides. Entries must stay in id order with each
// parent listed earlier, as the asserts below check.
constexpr BuiltinClass kClasses[] = {
    {kClassObject, "object", 0, 0, kObjectMethods, {}, nullptr},
    {kClassException, "exception", kClassObject, 16, kExceptionMethods, {}, nullptr},
    {kClassTask, "%task", kClassObject, 128, kTaskMethods, {}, nullptr},
    {kClassProcess, "%process", kClassTask, 140, kProcessMethods, kProcessOverrides, nullptr},
    {kClassConsole, "%console", kClassProcess, 1220, kConsoleMethods, kConsoleOverrides, nullptr},
    {kClassApp, "%app", kClassProcess, 188, kAppMethods, kAppOverrides, nullptr},
    {kClassEntity, "entity", kClassObject, 0, kEntityMethods, {}, nullptr},
    {kClassEntity3d, "entity3d", kClassObject, 0, kEntity3dMethods, {}, nullptr},
    {kClassMessage, "message", kClassObject, 20, kMessageMethods, {}, nullptr},
    {kClassRng, "rng", kClassObject, 4, kRngMethods, {}, nullptr},
    {kClassDatabank, "databank", kClassObject, 12, kDatabankMethods, {}, nullptr},
    {kClassCollection, "collection", kClassObject, 4, {}, {}, nullptr},
    {kClassBitarray, "bitarray", kClassObject, 4, kBitarrayMethods, {}, nullptr},
    {kClassArray, "array", kClassCollection, 12, kArrayMethods, {}, &kIntEnumerable},
    {kClassMatrix, "matrix", kClassCollection, 8, kMatrixMethods, {}, &kIntPair},
    {kClassVector, "vector", kClassCollection, 12, kVectorMethods, {}, &kIntEnumerable},
    {kClassHashtable, "hashtable", kClassCollection, 12, kHashtableMethods, {}, &kStringKey},
    {kClassList, "list", kClassCollection, 12, kListMethods, {}, &kIntEnumerable},
    {kClassMap, "map", kClassCollection, 4, {}, {}, nullptr},
    {kClassTree, "tree", kClassCollection, 4, {}, {}, nullptr},
    {kClassStack, "stack", kClassCollection, 8, kStackMethods, {}, nullptr},
    {kClassQueue, "queue", kClassCollection, 8, kQueueMethods, {}, nullptr},
    {kClassDeque, "deque", kClassCollection, 8, kDequeMethods, {}, nullptr},
    {kClassSingleLinkList, "singlelinklist", kClassCollection, 12, kSingleLinkListMethods, {}, &kIntEnumerable},
    {kClassDoubleLinkList, "doublelinklist", kClassCollection, 12, kDoubleLinkListMethods, {}, &kIntEnumerable},
    {kClassSkipList, "skiplist", kClassCollection, 12, kSkipListMethods, {}, nullptr},
    {kClassBinaryTree, "binarytree", kClassCollection, 8, kBinaryTreeMethods, {}, nullptr},
    {kClassBinarySearchTree, "binarysearchtree", kClassCollection, 8, kBinarySearchTreeMethods, {}, nullptr},
    {kClassSplayTree, "splaytree", kClassBinarySearchTree, 8, {}, kSearchTreeOverrides, nullptr},
    {kClassRedBlackTree, "redblacktree", kClassBinarySearchTree, 8, {}, kSearchTreeOverrides, nullptr},
    {kClassPriorityQueue, "priorityqueue", kClassCollection, 8, kPriorityQueueMethods, {}, nullptr},
    {kClassPriorityQueueEx, "priorityqueueex", kClassCollection, 8, kPriorityQueueExMethods, {}, nullptr},
    {kClassStream, "stream", kClassObject, 4, {}, {}, nullptr},
    {kClassParser, "parser", kClassObject, 4, {}, {}, nullptr},
    {kClassDrive, "drive", kClassObject, 4, {}, {}, nullptr},
    {kClassFile, "file", kClassObject, 16, kFileMethods, {}, nullptr},
    {kClassPrinter, "printer", kClassObject, 4, {}, {}, nullptr},
    {kClassTcp, "tcp", kClassObject, 16, kTcpMethods, {}, nullptr},
    {kClassUdp, "udp", kClassObject, 4, {}, {}, nullptr},
    {kClassFtp, "ftp", kClassObject, 8, kFtpMethods, {}, nullptr},
    {kClassDatabase, "database", kClassObject, 4, kDatabaseMethods, {}, nullptr},
    {kClassRecordset, "recordset", kClassObject, 20, kRecordsetMethods, {}, nullptr},
    {kClassXml, "xml", kClassObject, 4, kXmlMethods, {}, nullptr},
    {kClassShape, "shape", kClassEntity, 32, kShapeMethods, {}, nullptr},
    {kClassTexture, "texture", kClassObject, 116, kTextureMethods, {}, nullptr},
    {kClassSprite, "sprite", kClassEntity, 20, kSpriteMethods, {}, nullptr},
    {kClassFont, "font", kClassObject, 3144, kFontMethods, {}, nullptr},
    {kClassCharset, "charset", kClassFont, 6252, kCharsetMethods, kCharsetOverrides, nullptr},
    {kClassText, "text", kClassEntity, 40, kTextMethods, {}, nullptr},
    {kClassTextmap, "textmap", kClassEntity, 96, kTextmapMethods, {}, nullptr},
    {kClassLayer, "layer", kClassEntity, 4, {}, {}, nullptr},
    {kClassTextLayer, "textlayer", kClassLayer, 8, kTextLayerMethods, {}, nullptr},
    {kClassBitmapLayer, "bitmaplayer", kClassLayer, 12, kBitmapLayerMethods, {}, nullptr},
    {kClassLight, "light", kClassEntity3d, 36, kLightMethods, {}, nullptr},
    {kClassFog, "fog", kClassEntity3d, 24, kFogMethods, {}, nullptr},
    {kClassFont3d, "font3d", kClassObject, 2324, kFont3dMethods, {}, nullptr},
    {kClassText3d, "text3d", kClassEntity3d, 40, kText3dMethods, {}, nullptr},
    {kClassAudio, "audio", kClassObject, 16, kAudioMethods, {}, nullptr},
};
// The class-id enumeration and this table must stay in step. Adding an id without an entry, or an
// entry without an id, fails the build here instead of silently shifting every builtinClass lookup
// by one.
static_assert(std::size(kClasses) == kBuiltinClassCount);

// Runs at compile time over the table and checks two rules. First, position i must hold id i + 1,
// so builtinClass and cachedOverloadFlags can index by id − 1 without a search. Second, each
// parent id must be smaller than its child's id, so a parent always comes earlier and one forward
// pass sees parents before children. Example: %console sits at index 4, so its id must be 5, and
// its parent %process has id 4, which passes 4 < 5.
constexpr bool idsInOrder() {
  // Object's parent 0 is below its id 1, so the root passes the same test as every other entry. A
  // class that names itself or a later class as its parent fails it.
  for (size_t i = 0; i < std::size(kClasses); ++i)
    if (kClasses[i].id != static_cast<ClassId>(i + 1) || kClasses[i].parent >= kClasses[i].id)
      return false;
  // Reached only when every entry has passed both checks.
  return true;
}
// A failure here stops compilation, so a misordered or misparented entry never reaches a running
// program.
static_assert(idsInOrder(), "classes are listed in id order, each after its parent");

}  // namespace

// Returns the whole table as a view in id order. The span refers to the constexpr array itself, so
// it stays valid for the life of the process, and a caller walking it front to back meets every
// parent before its children.
std::span<const BuiltinClass> builtinClasses() { return kClasses; }

// Maps a class id to its entry by position. For example, id 1 gives kClasses[0] (object) and id
// kBuiltinClassCount gives the last entry (audio).
const BuiltinClass* builtinClass(ClassId id) {
  // Id 0 and any id past kBuiltinClassCount return nullptr instead of reading outside the array,
  // so callers must check the result before using it.
  return id >= 1 && id <= kBuiltinClassCount ? &kClasses[id - 1] : nullptr;
}

// Extracts the bare method name from a signature of the form "return:name(args)", where the return
// part may be empty. Example: for "int:range(int,int)" the colon is at 3 and the parenthesis at 9,
// so the result is substr(4, 5), which is "range". For ":free()" the colon is at 0 and the
// parenthesis at 5, giving "free".
std::string_view methodNameOf(std::string_view signature) {
  // Only the first colon counts, so everything before it is treated as the return type.
  const size_t colon = signature.find(':');
  // The search for "(" starts at the colon, so a parenthesis before it is never taken as the start
  // of the argument list. When there is no colon the search starts at 0, but that case is rejected
  // on the next line anyway.
  const size_t paren = signature.find('(', colon == std::string_view::npos ? 0 : colon);
  // A text lacking either a colon or a parenthesis yields an empty view. In builtinOverloadFlags'
  // count, all such texts would then share one empty name.
  if (colon == std::string_view::npos || paren == std::string_view::npos) return {};
  // The returned view points into the caller's signature text, so it lives only as long as that
  // text. The tables in this file use string literals, which last for the whole run.
  return signature.substr(colon + 1, paren - colon - 1);
}

// Decides, for each of a class's own methods in table order, whether its name counts as
// overloaded. Names are counted only within cls.methods, so inherited methods and override lists
// play no part, and a class with an empty table gets an empty vector. Example: in %console,
// print(int), print(float) and print(string) share the name "print", so each gets true, while
// cls() is the only "cls" and gets false.
std::vector<bool> builtinOverloadFlags(const BuiltinClass& cls) {
  // First pass: counts how often each bare name occurs in this class's table. The keys are views
  // into the literal signature texts, so no strings are copied.
  std::unordered_map<std::string_view, int> uses;
  // Example: for %app, "evolve" appears three times (with entity, with entity3d, and with no
  // arguments), so uses["evolve"] ends at 3 and all three get true.
  for (const BuiltinMethod& m : cls.methods) ++uses[methodNameOf(m.signature)];
  // Holds exactly one flag per method, so flags[i] always belongs to cls.methods[i]. Reserving the
  // size up front avoids regrowth while pushing.
  std::vector<bool> flags;
  flags.reserve(cls.methods.size());
  // Second pass in the same order. The counts are complete by now, so every signature sharing a
  // name gets the same answer, whether it is listed first or last.
  for (const BuiltinMethod& m : cls.methods) {
    // Explicit flags override the count, and Always is checked before Never. kMethodOverloadAlways
    // marks a name as overloaded even when it is unique, as with %app's only
    // ":gxline(int,int,int,int)" and shape's only constructor. kMethodOverloadNever forces false
    // even when a name is shared, as with bitmaplayer's two scroll signatures, which would
    // otherwise both count as overloaded.
    if (m.flags & kMethodOverloadAlways)
      flags.push_back(true);
    else if (m.flags & kMethodOverloadNever)
      flags.push_back(false);
    else
      flags.push_back(uses[methodNameOf(m.signature)] > 1);
  }
  // The length always equals cls.methods.size(), with one entry per own method in table order.
  return flags;
}

// Returns the flags for a class id. Flags for the whole table are computed on the first call and
// kept in a function-local static, whose initialization C++ guarantees happens once even if
// several threads call concurrently. The vector is indexed by id − 1 with no range check, so the
// id must lie in 1..kBuiltinClassCount.
const std::vector<bool>& cachedOverloadFlags(ClassId id) {
  // The table is constant, so the flags are worked out once per process.
  static const std::vector<std::vector<bool>> all = [] {
    // Built in kClasses order, so position i of the outer vector belongs to class id i + 1, the
    // same mapping idsInOrder enforces.
    std::vector<std::vector<bool>> flags;
    // Every class gets a vector, even those with no own methods, whose vector is empty. The outer
    // vector therefore has one element per table entry, and any valid id can be indexed.
    for (const BuiltinClass& c : kClasses) flags.push_back(builtinOverloadFlags(c));
    // The lambda is invoked immediately, and its result initializes the static exactly once.
    return flags;
  }();
  // Example: id 5 (%console) reads all[4], the flags computed from kConsoleMethods. The returned
  // reference points into the static, so it stays valid for the rest of the process.
  return all[static_cast<size_t>(id - 1)];
}

// Answers for a single method index i in cls's own table. Any i at or past the table's size
// returns false without computing anything, because && stops before the call.
bool builtinOverloadFlag(const BuiltinClass& cls, size_t i) {
  // For an in-range i, this rebuilds the class's full flag vector on every call and then reads one
  // entry. cachedOverloadFlags produces the same values from its stored copy, since it calls
  // builtinOverloadFlags on the same constant table.
  return i < cls.methods.size() && builtinOverloadFlags(cls)[i];
}

}  // namespace vespra
