# An FTP server on 127.0.0.1 for the tests: user "user" with password "secret" in the directory given
# as the first argument; an optional second argument is the greeting (a long or multi-line greeting
# goes out as a multi-line reply). Prints its port on the first line of its output, then serves.
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.CRITICAL)
logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)

authorizer = DummyAuthorizer()
authorizer.add_user("user", "secret", sys.argv[1], perm="elradfmwMT")


class Handler(FTPHandler):
    pass


Handler.authorizer = authorizer
if len(sys.argv) > 2:
    Handler.banner = sys.argv[2]

server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
